#pragma once
// What tests and benchmarks read of a running editor, through the command
// console or directly: its state as "key=value" texts, the pictures that
// position changes by hand brought, and when each frame of a playback reached
// the screen. The editor only announces what happens (its signals); the probe
// keeps the records, so the editor keeps none for tests and reads nothing of
// the test hooks. A child of the editor, on the GUI thread.

#include <QObject>
#include <QStringList>

#include "gui_stall_meter.h"
#include "shown_frames.h"

namespace trackdesk {

class EditorWidget;

class EditorProbe : public QObject {
    Q_OBJECT
public:
    explicit EditorProbe(EditorWidget* editor);

    EditorWidget& editor() const { return *editor_; }
    // "key=value" texts describing what the editor shows (loaded, playing,
    // position, the places of its widgets and more; modules/README.md).
    QStringList state() const;
    // The pictures that position changes by hand brought, oldest first, as
    // "frameMs:exact:requestedMs:latencyMs" texts (exact: 0 a keyframe
    // picture, 1 the movie's exact frame, 2 the proxy's exact frame); clear
    // empties the list.
    QStringList pictureLog(bool clear);
    // The frames of the current (or last) playback and when each reached the
    // screen (ShownFrames::list).
    QStringList shownFrames() const { return shownFrames_.list(); }

private:
    void onPicturePlaced(int frameMs, bool exact, bool proxy, int requestedMs, int latencyMs);
    void onPlaybackStarted();
    void onFramePainted(int frameInPlace, int lastFrameIndex);

    EditorWidget* editor_;
    QStringList pictureLog_;
    ShownFrames shownFrames_;
    // The GUI thread's longest stall since a proxy began to be made.
    GuiStallMeter stalls_;
    // Frames the viewport actually painted during the current playback.
    int presented_ = 0;
    int lastPresentedIndex_ = -1;
};

}  // namespace trackdesk
