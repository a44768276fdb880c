/*
 * Registers text commands with the host that drive a dubbing session and its record and ducking
 * dialogs. Each handler is wrapped by onDubbing, which turns away calls from other threads,
 * fetches the current session and passes it on with the command's text. Actions answer true when
 * they succeed and a message when they are refused, while an empty list means the wrong thread or
 * no session. The two dialogs are created by the first command that opens them, shared by the
 * later ones through g_dialog and g_ducking, and deleted when the commands are removed.
 */
#include "dubbing_commands.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <variant>

#include "dubbing_session.h"
#include "ducking_dialog.h"
#include "mh/interface.h"
#include "module_support.h"
#include "record_dialog.h"

MH_DECLARE_SLOT();

namespace trackdesk {
namespace {

QString textOf(const mh::Value& v) { return QString::fromUtf8(v.toText().c_str()); }

// A QPointer becomes null when its dialog is destroyed elsewhere, for example together with its
// parent widget. The checks before each use and the deletes at the end depend on that.
QPointer<RecordDialog> g_dialog;
QPointer<DuckingDialog> g_ducking;

// "<track>=voice|music|none … [dB [ramp ms]]" into the ducking dialog, then its OK.
mh::ValueList applyDucking(DuckingDialog& dialog, const QString& text) {
    // An empty result means that the words could not be read, and the caller answers it with the
    // usage. "0=voice 1=music -12 300" sets two roles, then an amount of -12 dB and a ramp of 300
    // ms.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<double> numbers;
    for (const QString& word : words) {
        const QStringList parts = word.split(QLatin1Char('='));
        bool number = false;
        // A word without "=" must be a number. The first is the amount and the second the ramp, so
        // a third is refused.
        if (parts.size() == 1) {
            numbers.push_back(word.toDouble(&number));
            if (!number || numbers.size() > 2) return {};
            continue;
        }
        const size_t track = parts[0].toUInt(&number);
        const orxt::DuckRole role = parts[1] == QLatin1String("voice")   ? orxt::DuckRole::Voice
                                    : parts[1] == QLatin1String("music") ? orxt::DuckRole::Music
                                                                         : orxt::DuckRole::None;
        if (!number || !dialog.chooseRole(track, role)) return {};
    }
    // Numbers that were not given leave the dialog's present values alone.
    if (numbers.size() > 0) dialog.setAmount(numbers[0]);
    if (numbers.size() > 1) dialog.setRamp(static_cast<int>(numbers[1]));
    // When apply refuses, the dialog stays open and its status text is the answer. It is accepted
    // only after apply has succeeded.
    if (!dialog.apply()) return {mh::Value(dialog.statusText().toUtf8().constData())};
    dialog.accept();
    return {mh::Value(true)};
}

// The steady clock has an arbitrary zero, so these numbers only make sense as differences from one
// another, not as times of day.
qint64 nanos(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

const char* stateName(DubbingSession::State state) {
    switch (state) {
        case DubbingSession::State::CountingIn:
            return "counting";
        case DubbingSession::State::Recording:
            return "recording";
        default:
            return "idle";
    }
}

// A status counts as true on success, and only a failed one has its message sent back.
mh::ValueList answer(const orxt::Status& status) {
    if (status) return {mh::Value(true)};
    return {mh::Value(status.message().toUtf8().constData())};
}

// The items of an audio track as "start:length" (gaps "start:-length").
QString layoutOf(const orxt::Project& project, size_t track) {
    // The track number comes from the last take and may not exist in the project, which gives an
    // empty layout.
    if (track >= project.tracks.size()) return QString();
    QStringList items;
    int64_t at = 0;
    for (const orxt::Item& item : project.track(track).items) {
        // Items have only lengths, so each start is the sum of the lengths before it. A clip of
        // 100, a gap of 50 and a clip of 30 give "0:100,100:-50,150:30". The minus sign marks the
        // gap in the text only, and the sum always adds the real length.
        const int64_t length = orxt::itemDuration(item);
        const bool gap = std::holds_alternative<orxt::Gap>(item);
        items << QStringLiteral("%1:%2").arg(at).arg(gap ? -length : length);
        at += length;
    }
    return items.join(QLatin1Char(','));
}

// One "key=value" line per fact, from the session, its last take, the project and the record
// dialog. Without that dialog its values are 0 or empty, so the set of lines stays the same.
QStringList stateOf(const DubbingSession& d, const orxt::Project& project) {
    const DubbingSession::Placed& take = d.lastTake();
    QStringList out;
    // Each line fills its one placeholder by itself, so a "%1" inside a file name or message is
    // left as it is.
    out << QStringLiteral("state=%1").arg(QLatin1String(stateName(d.state())))
        << QStringLiteral("countIn=%1").arg(d.countInLeft())
        << QStringLiteral("takes=%1").arg(d.takesPlaced())
        << QStringLiteral("recordedFrames=%1").arg(d.recordedFrames())
        << QStringLiteral("message=%1").arg(d.lastMessage())
        << QStringLiteral("file=%1").arg(take.file) << QStringLiteral("track=%1").arg(take.track)
        << QStringLiteral("startSample=%1").arg(take.startSample)
        << QStringLiteral("frames=%1").arg(take.frames)
        << QStringLiteral("rate=%1").arg(take.sampleRate)
        << QStringLiteral("latencyUs=%1").arg(take.latency.count())
        << QStringLiteral("firstFrameNs=%1").arg(nanos(take.firstFrameAt))
        << QStringLiteral("startRequestedNs=%1").arg(nanos(take.startRequested))
        << QStringLiteral("startAcknowledgedNs=%1").arg(nanos(take.startAcknowledged))
        << QStringLiteral("playFromFrame=%1").arg(take.playFromFrame)
        << QStringLiteral("playFromSample=%1").arg(take.playFromSample)
        << QStringLiteral("byHeardSound=%1").arg(take.byHeardSound ? 1 : 0)
        << QStringLiteral("playStartedNs=%1").arg(nanos(take.playStartedAt))
        << QStringLiteral("tracks=%1").arg(project.tracks.size())
        << QStringLiteral("trackLayout=%1").arg(layoutOf(project, take.track))
        << QStringLiteral("showingLevel=%1").arg(d.showingLevel() ? 1 : 0)
        << QStringLiteral("dialog=%1").arg(g_dialog && g_dialog->isVisible() ? 1 : 0)
        << QStringLiteral("meter=%1").arg(g_dialog ? g_dialog->meterLevel() : 0.f)
        << QStringLiteral("meterLoudest=%1").arg(g_dialog ? g_dialog->loudestLevel() : 0.f)
        << QStringLiteral("dialogStatus=%1").arg(g_dialog ? g_dialog->statusText() : QString());
    return out;
}

template <typename F>
mh::Commands::Handler onDubbing(const std::function<DubbingSession*()>& dubbing, F f) {
    return [dubbing, f](const mh::Value& v) -> mh::ValueList {
        // Checked before the session is even asked for, because the handlers go on to create and
        // use widgets, which Qt allows on the GUI thread only.
        if (!orxmod::onGuiThread()) {
            MH_LOG(2, "dubbing commands run on the GUI thread only");
            return {};
        }
        // The session is fetched at every call and not kept, so a handler follows whatever the
        // function returns now, including null when there is none.
        DubbingSession* d = dubbing();
        if (!d) return {};
        return f(*d, v);
    };
}

// "[<count-in>] [punch <track> <in> <out>]"
bool parseRecord(const QString& text, DubbingSession::Setup& setup) {
    // Fills the setup from the text. In "3 punch 1 2000 5000" the count-in is 3 and the punch goes
    // from 2000 to 5000 on track 1. Empty text is valid and leaves the setup as the caller made
    // it.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int at = 0;
    bool ok = true;
    // The count-in may be left out: if the first word is "punch", the position stays at 0 and the
    // punch is read from there.
    if (at < words.size() && words[at] != QLatin1String("punch")) {
        setup.countInSeconds = words[at++].toInt(&ok);
        if (!ok) return false;
    }
    if (at < words.size()) {
        // The punch takes four words, itself included. With a count-in before it that makes five,
        // so "3 punch 1 2000" is refused.
        if (words.size() != at + 4) return false;
        bool a = false, b = false, c = false;
        setup.punch = true;
        setup.punchTrack = words[at + 1].toUInt(&a);
        setup.punchIn = words[at + 2].toLongLong(&b);
        setup.punchOut = words[at + 3].toLongLong(&c);
        return a && b && c;
    }
    return true;
}

}  // namespace

// The handlers keep copies of both functions, which must therefore stay callable until
// removeDubbingCommands has run. The parent is asked for only when a dialog is created.
void addDubbingCommands(mh::Commands* commands, std::function<DubbingSession*()> dubbing,
                        std::function<QWidget*()> dialogParent) {
    commands->add("dubbing.record", onDubbing(dubbing, [](DubbingSession& d, const mh::Value& v) {
                      DubbingSession::Setup setup;
                      // A command without a count-in starts at once, whatever the default of the
                      // setup is.
                      setup.countInSeconds = 0;
                      if (!parseRecord(textOf(v), setup))
                          return mh::ValueList{mh::Value("usage: [count-in] [punch track in out]")};
                      return answer(d.start(setup));
                  }));
    commands->add("dubbing.stop", onDubbing(dubbing, [](DubbingSession& d, const mh::Value&) {
                      return answer(d.stop());
                  }));
    commands->add("dubbing.state", onDubbing(dubbing, [](DubbingSession& d, const mh::Value&) {
                      mh::ValueList out;
                      for (const QString& line : stateOf(d, d.project()))
                          out.emplace_back(line.toUtf8().constData());
                      return out;
                  }));
    commands->add(
        "dubbing.duck", onDubbing(dubbing, [](DubbingSession& d, const mh::Value& v) {
            const QStringList words = textOf(v).split(' ', Qt::SkipEmptyParts);
            // The amount and the ramp start as true because they are optional: they turn false
            // only when given and unreadable. The track is required, so it starts as false.
            bool track = false, amount = true, ramp = true;
            orxt::Ducking ducking;
            // A missing word is read as empty text, which is not a number, so an empty command
            // ends at the usage without an index error.
            const size_t index = words.value(0).toUInt(&track);
            const QString role = words.value(1);
            ducking.role = role == QLatin1String("voice")   ? orxt::DuckRole::Voice
                           : role == QLatin1String("music") ? orxt::DuckRole::Music
                                                            : orxt::DuckRole::None;
            if (words.size() > 2) ducking.amountDb = words[2].toDouble(&amount);
            if (words.size() > 3) ducking.rampMs = words[3].toInt(&ramp);
            // The choice above turns an unknown role into None, so the word itself is checked
            // here. Otherwise a misspelt role would silently switch the ducking off.
            const bool named = role == QLatin1String("voice") || role == QLatin1String("music") ||
                               role == QLatin1String("none");
            if (!track || !named || !amount || !ramp || words.size() > 4)
                return mh::ValueList{mh::Value("usage: <track> voice|music|none [dB [ramp ms]]")};
            return answer(d.setDucking(index, ducking));
        }));
    // The record dialog's input device by its id; false without the dialog or such a device.
    commands->add(
        "dubbing.input", onDubbing(dubbing, [](DubbingSession&, const mh::Value& v) {
            bool number = false;
            const unsigned id = textOf(v).toUInt(&number);
            // The number is tested first, because text that cannot be read gives the id 0, which
            // must not reach the dialog as a choice.
            return mh::ValueList{mh::Value(number && g_dialog && g_dialog->chooseDevice(id))};
        }));
    commands->add("dubbing.duckingDialog",
                  onDubbing(dubbing, [dialogParent](DubbingSession& d, const mh::Value& v) {
                      if (!g_ducking)
                          g_ducking = new DuckingDialog(d.projectSession(), dialogParent());
                      // Refreshed only when it is about to appear. Repeating the command on an
                      // open dialog, for example to take a picture, skips this.
                      if (!g_ducking->isVisible()) g_ducking->refresh();
                      g_ducking->show();
                      g_ducking->raise();
                      // The text is a file path for a picture of the dialog. Without one the
                      // command only shows it. With one the answer is whether the file was saved,
                      // in the format its suffix names.
                      const QString png = textOf(v);
                      if (png.isEmpty()) return mh::ValueList{mh::Value(true)};
                      return mh::ValueList{mh::Value(g_ducking->grab().save(png))};
                  }));
    commands->add("dubbing.duckingApply",
                  onDubbing(dubbing, [](DubbingSession&, const mh::Value& v) {
                      // A closed dialog can still exist, hidden, so being created is not enough.
                      // Accepting hides it too, so a further apply needs duckingDialog first.
                      if (!g_ducking || !g_ducking->isVisible())
                          return mh::ValueList{mh::Value("the ducking dialog is not open")};
                      const mh::ValueList out = applyDucking(*g_ducking, textOf(v));
                      if (out.empty())
                          return mh::ValueList{
                              mh::Value("usage: <track>=voice|music|none ... [dB [ramp ms]]")};
                      return out;
                  }));
    commands->add("dubbing.dialog",
                  onDubbing(dubbing, [dialogParent](DubbingSession& d, const mh::Value& v) {
                      // The dialog gets the address of the session at its creation, and later
                      // calls show the same dialog without passing theirs.
                      if (!g_dialog) g_dialog = new RecordDialog(&d, dialogParent());
                      g_dialog->show();
                      g_dialog->raise();
                      const QString png = textOf(v);
                      if (png.isEmpty()) return mh::ValueList{mh::Value(true)};
                      return mh::ValueList{mh::Value(g_dialog->grab().save(png))};
                  }));
}

void removeDubbingCommands(mh::Interface* host) {
    // The commands go first, so none of them can create a dialog again after the deletes. The
    // names must match those added above: a new command needs its name here as well.
    orxmod::removeCommands(
        host, {"dubbing.record", "dubbing.stop", "dubbing.state", "dubbing.duck", "dubbing.input",
               "dubbing.dialog", "dubbing.duckingDialog", "dubbing.duckingApply"});
    // Deleting null does nothing if a dialog was never opened or is already gone. Both pointers
    // are null afterwards, so commands added again start with new dialogs.
    delete g_dialog.data();
    delete g_ducking.data();
}

}  // namespace trackdesk
