/*
 * Turns the text argument of a host command into work on the current workspace's session, and the
 * outcome back into text or boolean values. The handlers are registered once but look the
 * workspace up at each call, so they follow whichever one is there at that moment. Importing and
 * styling are handed to the window's subtitle actions, while the listing only reads the project.
 * Adding and removing use the same three names, which have to stay in step.
 */
#include "subtitle_commands.h"

#include <QWidget>

#include "encoding_dialog.h"
#include "module_support.h"
#include "orxt/subtitle_track.h"
#include "project_session.h"
#include "subtitle_actions.h"
#include "workspace.h"

namespace trackdesk {

namespace {

QString textOf(const mh::Value& v) { return QString::fromUtf8(v.toText().c_str()); }
mh::Value valueOf(const QString& s) { return mh::Value(s.toUtf8().constData()); }

// Case and outer blanks do not count, so " GBK " gives Gb18030. Other names, "detected" among
// them, give none, which import() answers with the first candidate.
std::optional<orxt::TextEncoding> encodingNamed(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == "utf-8" || n == "utf8") return orxt::TextEncoding::Utf8;
    if (n == "utf-16le") return orxt::TextEncoding::Utf16LE;
    if (n == "utf-16be") return orxt::TextEncoding::Utf16BE;
    if (n == "gb18030" || n == "gbk") return orxt::TextEncoding::Gb18030;
    return std::nullopt;
}

// Guards f: off the GUI thread, or without a workspace or session, the command returns an empty
// list, so f may use w.session() unchecked.
template <typename F>
mh::Commands::Handler onWorkspace(std::function<Workspace*()> workspace, F f) {
    return [workspace, f](const mh::Value& v) -> mh::ValueList {
        if (!orxmod::onGuiThread()) return {};
        Workspace* w = workspace();
        if (!w || !w->session()) return {};
        return f(*w, v);
    };
}

mh::ValueList import(Workspace& w, const mh::Value& v) {
    const QString arg = textOf(v);
    QWidget* window = w.window();
    if (arg.isEmpty()) {
        importSubtitlesFromMenu(window, *w.session(), w.statusBar());
        return {mh::Value(true)};
    }
    // The last bar splits, so a path may hold bars when an encoding follows: "a|b.srt|gbk" is the
    // path "a|b.srt" read as "gbk".
    const int bar = arg.lastIndexOf(QLatin1Char('|'));
    const QString path = bar < 0 ? arg : arg.left(bar);
    EncodingQuestion ask = EncodingDialog::askWith(window);
    QWidget* reportTo = window;
    if (bar >= 0) {
        // Answered by the command itself: no dialog opens.
        const std::optional<orxt::TextEncoding> forced = encodingNamed(arg.mid(bar + 1));
        // Consulted only when the encoding is unsure, so a file detected with certainty keeps its
        // encoding whatever name was given.
        ask = [forced](const QString&, const std::vector<EncodingChoice>& choices) {
            return forced ? forced : std::optional(choices.front().encoding);
        };
        reportTo = nullptr;
    }
    const SubtitleImport result = importAndReport(reportTo, *w.session(), w.statusBar(), path, ask);
    mh::ValueList out{valueOf(result.summary())};
    for (const QString& line : result.unreadLines) out.push_back(valueOf(line));
    return out;
}

mh::ValueList listCues(Workspace& w, const mh::Value&) {
    const orxt::Project& p = w.session()->project();
    mh::ValueList out;
    // The number listed is the index among all the project's tracks: with a video track at 0, the
    // first subtitle track is 1.
    for (size_t t = 0; t < p.tracks.size(); ++t) {
        const orxt::Track& track = p.track(t);
        if (track.kind != orxt::TrackKind::Subtitle) continue;
        const auto cues = orxt::subtitleCues(track);
        out.push_back(valueOf(QStringLiteral("%1 %2 %3").arg(t).arg(track.name).arg(cues.size())));
        for (const orxt::SubtitleCue& c : cues) {
            // Line breaks become bars so that each cue stays one value; replace() edits in place,
            // hence the copy of the text.
            out.push_back(valueOf(QStringLiteral("%1 %2 %3 %4")
                                      .arg(t)
                                      .arg(c.startMs)
                                      .arg(c.endMs)
                                      .arg(QString(c.text).replace('\n', '|'))));
        }
    }
    return out;
}

}  // namespace

void addSubtitleCommands(mh::Commands* commands, std::function<Workspace*()> workspace) {
    commands->add("trackdesk.importSubtitles", onWorkspace(workspace, import));
    commands->add(
        "trackdesk.subtitleStyle", onWorkspace(workspace, [](Workspace& w, const mh::Value& v) {
            const QString arg = textOf(v).trimmed();
            bool number = false;
            const int track = arg.toInt(&number);
            // Empty, unreadable or negative text becomes none, which picks the first subtitle
            // track; a negative number cast to size_t would be a huge index.
            const std::optional<size_t> which =
                number && track >= 0 ? std::optional(size_t(track)) : std::nullopt;
            return mh::ValueList{mh::Value(editSubtitleStyle(w.window(), *w.session(), which))};
        }));
    commands->add("trackdesk.subtitles", onWorkspace(workspace, listCues));
}

void removeSubtitleCommands(mh::Interface* host) {
    orxmod::removeCommands(
        host, {"trackdesk.importSubtitles", "trackdesk.subtitleStyle", "trackdesk.subtitles"});
}

}  // namespace trackdesk
