/*
 * Registers console commands that read the editor's state or feed it input, and unregisters them
 * by name. The handlers are wrapped by onProbe, which looks the probe up at each call, so the
 * commands can stay registered while editors come and go. A gesture, wheel turn or pointer move
 * that lacks a required word answers a single false and does not reach the input driver. Queries
 * take no such path: they turn the probe's own texts into the answer.
 */
#include "test_commands.h"

#include <QStringList>

#include "command_values.h"
#include "editor_probe.h"
#include "input_driver.h"
#include "mh/interface.h"
#include "module_support.h"

MH_DECLARE_SLOT();

namespace trackdesk {
namespace {

// An unknown name still returns Click, so the result means something only when *ok is true.
// "click" itself takes the same last return, with *ok set by the comparison.
MouseGesture gestureNamed(const QString& name, bool* ok) {
    *ok = true;
    if (name == QLatin1String("press")) return MouseGesture::Press;
    if (name == QLatin1String("move")) return MouseGesture::Move;
    if (name == QLatin1String("release")) return MouseGesture::Release;
    if (name == QLatin1String("hover")) return MouseGesture::Hover;
    *ok = name == QLatin1String("click");
    return MouseGesture::Click;
}

// Runs the handler on the probe; an empty list while there is none or when
// invoked off the GUI thread.
template <typename F>
mh::Commands::Handler onProbe(const std::function<EditorProbe*()>& probe, F f) {
    // The getter and f are captured by value, because the handler runs long after the call that
    // registered it has returned.
    return [probe, f](const mh::Value& v) -> mh::ValueList {
        // Tested before probe() is called, so the getter too runs on the GUI thread only.
        if (!orxmod::onGuiThread()) {
            MH_LOG(2, "editor commands run on the GUI thread only");
            return {};
        }
        EditorProbe* p = probe();
        if (!p) return {};
        return f(*p, p->editor(), v);
    };
}

}  // namespace

void addTestCommands(mh::Commands* commands, std::function<EditorProbe*()> probe) {
    commands->add("trackdesk.state",
                  onProbe(probe, [](EditorProbe& p, EditorWidget&, const mh::Value&) {
                      return texts(p.state());
                  }));
    commands->add(
        "trackdesk.key", onProbe(probe, [](EditorProbe&, EditorWidget& e, const mh::Value& keys) {
            // value(0) gives an empty string for empty text, where words[0] would be out of range.
            const QStringList words = textOf(keys).split(' ', Qt::SkipEmptyParts);
            if (words.value(0) == QLatin1String("hold")) {
                // The size test comes first and short-circuits, so words[1] to words[3] are read
                // only when they exist. "hold K 5 30" passes K with 5 and 30.
                return mh::ValueList{mh::Value(
                    words.size() == 4 && holdKey(e, words[1], words[2].toInt(), words[3].toInt()))};
            }
            // The whole trimmed text goes on, not the split words, so spaces between keys are left
            // for pressKeys to interpret.
            return mh::ValueList{mh::Value(pressKeys(e, textOf(keys).trimmed()))};
        }));
    commands->add(
        "trackdesk.timeline", onProbe(probe, [](EditorProbe&, EditorWidget& e, const mh::Value& v) {
            const QStringList words = textOf(v).split(' ', Qt::SkipEmptyParts);
            if (words.value(0) == QLatin1String("sweep")) {
                // "sweep 0.1 0.9 20 10" has the required five words; with any other number of
                // words the answer is false and no drag is made.
                return mh::ValueList{mh::Value(
                    words.size() == 5 && sweepTimeline(e, words[1].toDouble(), words[2].toDouble(),
                                                       words[3].toInt(), words[4].toInt()))};
            }
            bool named = false;
            bool number = false;
            const MouseGesture gesture = gestureNamed(words.value(0), &named);
            const double fraction = words.value(1).toDouble(&number);
            // Both flags must hold before any event is sent: "press" without a fraction fails on
            // number, "drag 0.5" on named.
            return mh::ValueList{
                mh::Value(named && number && timelineGesture(e, gesture, fraction))};
        }));
    commands->add(
        "trackdesk.wheel", onProbe(probe, [](EditorProbe&, EditorWidget& e, const mh::Value& v) {
            const QStringList words = textOf(v).split(' ', Qt::SkipEmptyParts);
            bool number = false;
            const int notches = words.value(1).toInt(&number);
            const bool place = words.value(0) == QLatin1String("timeline") ||
                               words.value(0) == QLatin1String("picture");
            // The third word is optional: "timeline 3" turns three notches with 0 as the interval,
            // since toInt of an absent word gives 0.
            return mh::ValueList{mh::Value(place && number &&
                                           turnWheel(e, words.value(0) == QLatin1String("timeline"),
                                                     notches, words.value(2).toInt()))};
        }));
    commands->add("trackdesk.pictures",
                  onProbe(probe, [](EditorProbe& p, EditorWidget&, const mh::Value& v) {
                      return texts(p.pictureLog(textOf(v).trimmed() == QLatin1String("clear")));
                  }));
    commands->add("trackdesk.shownFrames",
                  onProbe(probe, [](EditorProbe& p, EditorWidget&, const mh::Value&) {
                      return texts(p.shownFrames());
                  }));
    commands->add("trackdesk.pointer",
                  onProbe(probe, [](EditorProbe&, EditorWidget& e, const mh::Value& v) {
                      const QStringList words = textOf(v).split(' ', Qt::SkipEmptyParts);
                      bool x = false;
                      bool y = false;
                      const double fx = words.value(0).toDouble(&x);
                      const double fy = words.value(1).toDouble(&y);
                      // Both fractions must parse before the pointer moves, so one bad number
                      // leaves it where it was.
                      if (x && y) movePointer(e, fx, fy);
                      return mh::ValueList{mh::Value(x && y)};
                  }));
    commands->add("trackdesk.clickTime",
                  onProbe(probe, [](EditorProbe&, EditorWidget& e, const mh::Value&) {
                      clickTime(e);
                      return mh::ValueList{mh::Value(true)};
                  }));
}

void removeTestCommands(mh::Interface* host) {
    // Must name the same commands as addTestCommands; a command added there needs its name here
    // too.
    orxmod::removeCommands(host, {"trackdesk.state", "trackdesk.key", "trackdesk.timeline",
                                  "trackdesk.wheel", "trackdesk.clickTime", "trackdesk.pointer",
                                  "trackdesk.pictures", "trackdesk.shownFrames"});
}

}  // namespace trackdesk
