/*
 * Lets the console read the open project, edit it and answer its questions. The workspace and the
 * project actions are looked up at each call, and nothing is read or changed unless both exist and
 * the call is on the GUI thread. Two commands turn the project into lines of text. An edit line is
 * split into words, which runEdit carries out through the session, and its status becomes "ok" or
 * the reason for the failure.
 */
#include "project_commands.h"

#include <QFileInfo>
#include <QStringList>

#include "media_panel.h"
#include "media_probe.h"
#include "mh/interface.h"
#include "module_support.h"
#include "project_actions.h"
#include "project_question.h"
#include "project_session.h"
#include "workspace.h"

namespace trackdesk {
namespace {

mh::Value text(const QString& s) { return mh::Value(s.toUtf8().constData()); }

mh::ValueList texts(const QStringList& lines) {
    mh::ValueList out;
    for (const QString& line : lines) out.push_back(text(line));
    return out;
}

// Joins the parts rather than using arg(), so a value holding "%1", such as a path, comes out
// unchanged.
QString kv(const char* key, const QString& value) {
    return QString::fromLatin1(key) + QLatin1Char('=') + value;
}

QString num(int64_t n) { return QString::number(n); }

// The media panel's rows, separated by " | ".
QString mediaRows(const Workspace& w) {
    // The cast gives null for a widget of another type; the loop then never starts and the result
    // is empty.
    const auto* panel = qobject_cast<const MediaPanel*>(w.mediaPanel());
    QStringList rows;
    for (int i = 0; panel && i < panel->count(); ++i) rows << panel->rowText(i);
    return rows.join(QStringLiteral(" | "));
}

QStringList projectState(const Workspace& w, const ProjectActions& actions) {
    const ProjectSession& s = *w.session();
    const orxt::Project& p = s.project();
    int clips = 0;
    int offline = 0;
    for (const auto& track : p.tracks)
        for (const orxt::Item& item : track->items)
            if (const auto* clip = std::get_if<orxt::Clip>(&item)) {
                ++clips;
                // A clip without a media URL counts as a clip but not as offline. The disk is
                // asked for each of the others at every call.
                if (!clip->mediaUrl.isEmpty() && !QFileInfo::exists(s.mediaFile(*clip))) ++offline;
            }
    QStringList selection;
    for (orxt::ClipId id : s.selection()) selection << num(static_cast<int64_t>(id));
    const orxt::Editor& editor = s.editor();
    // The frame rate goes out as a fraction, such as 30000/1001, so that no rounding creeps in.
    return {
        kv("path", s.path()),
        kv("dirty", num(s.dirty() ? 1 : 0)),
        kv("tracks", num(static_cast<int64_t>(p.tracks.size()))),
        kv("clips", num(clips)),
        kv("offline", num(offline)),
        kv("duration", num(p.durationFrames())),
        kv("playhead", num(s.playhead())),
        kv("rate", QStringLiteral("%1/%2").arg(p.format.frameRate.num).arg(p.format.frameRate.den)),
        kv("size", QStringLiteral("%1x%2").arg(p.format.width).arg(p.format.height)),
        kv("selection", selection.join(QLatin1Char(','))),
        kv("undo", editor.history().undoText()),
        kv("redo", editor.history().redoText()),
        kv("autosave", s.autosavePath()),
        kv("preview", w.currentPreview() == Workspace::Preview::Project ? "Project" : "Source"),
        kv("media", mediaRows(w)),
        kv("question", questionOnShow()),
        kv("message", actions.lastMessage())};
}

// Items that are not clips give no line but still count in i, because startOf takes the index
// among all items. A line "0:7:10:50:5:0:intro" is track 0, clip 7, start 10, duration 50, source
// start 5, link 0. The name comes last, so colons in it do not shift the other fields, and a "%1"
// in it is not filled in by a later arg().
QStringList clipLines(const orxt::Project& p) {
    QStringList lines;
    for (size_t t = 0; t < p.tracks.size(); ++t) {
        const orxt::Track& track = p.track(t);
        for (size_t i = 0; i < track.items.size(); ++i)
            if (const auto* clip = std::get_if<orxt::Clip>(&track.items[i]))
                lines << QStringLiteral("%1:%2:%3:%4:%5:%6:%7")
                             .arg(t)
                             .arg(clip->id)
                             .arg(track.startOf(i))
                             .arg(clip->source.duration)
                             .arg(clip->source.start)
                             .arg(clip->link)
                             .arg(clip->name);
    }
    return lines;
}

// Reads ids from word `from` to the end; with no words there the list is empty, so "select" alone
// sets an empty selection.
std::vector<orxt::ClipId> ids(const QStringList& words, int from) {
    std::vector<orxt::ClipId> out;
    for (int i = from; i < words.size(); ++i) out.push_back(words[i].toULongLong());
    return out;
}

// One edit named in words; the session runs it as the timeline would.
orxt::Status runEdit(ProjectSession& s, const QStringList& w) {
    // value() gives an empty string past the end, where operator[] would be out of bounds. A
    // missing number therefore reads as 0.
    const QString op = w.value(0);
    const auto n = [&w](int i) { return w.value(i).toLongLong(); };
    // Parsed before the edit is known; edits whose first argument is no clip id do not use it.
    const orxt::ClipId clip = w.value(1).toULongLong();
    if (op == QLatin1String("undo") || op == QLatin1String("redo")) {
        // The session answers undo and redo with a bool, turned into a status here so that all
        // edits report alike.
        const bool done = op == QLatin1String("undo") ? s.undo() : s.redo();
        return done ? orxt::Status::success() : orxt::Status::failure("nothing to " + op);
    }
    // The playhead and the selection are set on the session directly, outside s.edit().
    if (op == QLatin1String("playhead")) {
        s.setPlayhead(n(1));
        return orxt::Status::success();
    }
    if (op == QLatin1String("select")) {
        s.setSelection(ids(w, 1));
        return orxt::Status::success();
    }
    if (op == QLatin1String("add")) {
        // The rest of the line is the file (a path may hold blanks).
        const orxt::Result<orxt::MediaInfo> media = probeMedia(w.mid(1).join(QLatin1Char(' ')));
        // The file is probed before the edit begins, so an unreadable one returns its own status
        // and s.edit() is not called.
        if (!media) return media.status();
        return s.edit([&](orxt::Editor& e) { return e.addClips({media.value()}); });
    }
    return s.edit([&](orxt::Editor& e) {
        if (op == QLatin1String("trimIn")) return e.trimIn(clip, n(2));
        if (op == QLatin1String("trimOut")) return e.trimOut(clip, n(2));
        if (op == QLatin1String("split")) return e.split(clip, n(2));
        if (op == QLatin1String("lift")) return e.lift(ids(w, 1));
        if (op == QLatin1String("ripple")) return e.rippleDelete(ids(w, 1));
        // "move 7 1 100" puts clip 7 on track 1 at frame 100.
        if (op == QLatin1String("move")) return e.move(clip, static_cast<size_t>(n(2)), n(3));
        return orxt::Status::failure("unknown edit " + op);
    });
}

// Names must match exactly, in lower case. No value for other words lets the command answer false
// instead of picking a button.
std::optional<Answer> answerNamed(const QString& name) {
    if (name == QLatin1String("save")) return Answer::Save;
    if (name == QLatin1String("discard")) return Answer::Discard;
    if (name == QLatin1String("cancel")) return Answer::Cancel;
    if (name == QLatin1String("yes")) return Answer::Yes;
    if (name == QLatin1String("no")) return Answer::No;
    return std::nullopt;
}

}  // namespace

void addProjectCommands(mh::Commands* commands, std::function<Workspace*()> workspace,
                        std::function<ProjectActions*()> actions) {
    // The thread is tested first, so that the two finders are not run on another thread.
    const auto reachable = [workspace, actions] {
        return orxmod::onGuiThread() && workspace() && actions();
    };
    commands->add("trackdesk.project", [=](const mh::Value&) {
        if (!reachable()) return mh::ValueList{};
        return texts(projectState(*workspace(), *actions()));
    });
    commands->add("trackdesk.clips", [=](const mh::Value&) {
        if (!reachable()) return mh::ValueList{};
        return texts(clipLines(workspace()->session()->project()));
    });
    commands->add("trackdesk.edit", [=](const mh::Value& v) {
        if (!reachable()) return mh::ValueList{};
        const QStringList words =
            QString::fromStdString(v.toText()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const orxt::Status status = runEdit(*workspace()->session(), words);
        return mh::ValueList{text(status ? QStringLiteral("ok") : status.message())};
    });
    commands->add("trackdesk.answer", [=](const mh::Value& v) {
        const auto answer = answerNamed(QString::fromStdString(v.toText()));
        // The && order keeps answerQuestion from running unless the editor is there and the name
        // is known. Failure here is a false, where the other three commands answer an empty list.
        return mh::ValueList{mh::Value(reachable() && answer && answerQuestion(*answer))};
    });
}

void removeProjectCommands(mh::Interface* host) {
    // Keep these names in step with those added above.
    orxmod::removeCommands(
        host, {"trackdesk.project", "trackdesk.clips", "trackdesk.edit", "trackdesk.answer"});
}

}  // namespace trackdesk
