#pragma once
// Real Qt input events for the editor, as a person would cause them: keys
// pressed in its window, mouse gestures on the timeline and the time display,
// wheel notches over the timeline or the picture. The command console uses
// them so that end-to-end tests go through the same paths as a user.

#include <QString>

namespace trackdesk {

class EditorWidget;

// Presses and releases the keys of `keys`, in Qt's portable text
// ("Shift+Left", "Space", "."); "K+J" holds K while J is pressed. A press
// goes to the window's shortcuts (its menu actions) first, as the keyboard's
// does. False for text that names no key.
bool pressKeys(EditorWidget& editor, const QString& keys);

enum class MouseGesture { Press, Move, Release, Click, Hover };
// A left-button gesture at `fraction` (0…1) of the timeline's width; Hover
// moves the pointer there without a button.
bool timelineGesture(EditorWidget& editor, MouseGesture gesture, double fraction);
// A hand sweeping the timeline: a press at `from`, `moves` moves evenly to
// `to`, one every intervalMs, then the release there. Runs from the event
// loop; false while an earlier sweep still runs.
bool sweepTimeline(EditorWidget& editor, double from, double to, int moves, int intervalMs);
bool sweeping();
// Holds the keys of `keys` (as pressKeys) down while the keyboard repeats them
// `repeats` times, one every intervalMs, then lets go. Runs from the event
// loop; false while an earlier hold or spin still runs.
bool holdKey(EditorWidget& editor, const QString& keys, int repeats, int intervalMs);
// Turns the wheel by `notches` over the timeline (overTimeline) or the
// picture: all at once, or one notch every intervalMs from the event loop
// (false while an earlier hold or spin still runs).
bool turnWheel(EditorWidget& editor, bool overTimeline, int notches, int intervalMs = 0);
// A hold or a spin of the wheel still runs.
bool holding();
// Moves the pointer, without a button, to (x, y) in fractions of the editor's
// width and height, over whatever widget lies there.
void movePointer(EditorWidget& editor, double x, double y);
// Clicks the time display.
void clickTime(EditorWidget& editor);

}  // namespace trackdesk
