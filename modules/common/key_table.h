#pragma once
// Every key of the editor in one table: the preview handles the keys of
// KeyScope::Preview, the timeline those of KeyScope::Timeline, the main
// window builds its menu actions on those of KeyScope::Window, the Help
// dialog and the README list them all (a test keeps the README's table in
// step with this one). These are the defaults: the keys in effect, with the
// user's changes from the settings, are a KeyMap (key_map.h).
//
// `keys` holds the key sequences in Qt's portable text ("Shift+Left",
// "PgUp"), alternatives separated by '|'. "K+J" style entries are chords: the
// first key held while the second is pressed; they are not QKeySequences.
// Action texts go through the translator under the context "Keys" with `id`
// as disambiguation ("Keys.<id>" in language/*.ini).

#include <cstddef>

namespace orxkeys {

enum class KeyScope { Preview, Window, Timeline };

enum class KeyCommand {
    PlayPause,
    ShuttleForward,
    ShuttlePause,
    ShuttleBackward,
    ChordStepBackward,
    ChordStepForward,
    StepBackward,
    StepForward,
    SecondBackward,
    SecondForward,
    TenSecondsBackward,
    TenSecondsForward,
    FirstFrame,
    LastFrame,
    VolumeUp,
    VolumeDown,
    Mute,
    MarkIn,
    MarkOut,
    AppendToProject,
    FrameWheel,
    Fullscreen,
    LeaveFullscreen,
    Loop,
    ShowProperties,
    RecordVoice,
    Open,
    NewProject,
    SaveProject,
    SaveProjectAs,
    Export,
    Quit,
    Help,
    Split,
    Lift,
    RippleDelete,
    AddTrack,
    AddDissolve,
    AddFadeThroughBlack,
    Undo,
    Redo,
    ZoomIn,
    ZoomOut,
    ZoomToFit,
    ZoomWheel,
    DragWithoutSnapping,
};

struct KeyBinding {
    KeyCommand command;
    KeyScope scope;
    const char* keys;
    const char* id;
    const char* action;
};

inline constexpr KeyBinding kKeyTable[] = {
    {KeyCommand::PlayPause, KeyScope::Preview, "Space", "play_pause", "Play or pause"},
    {KeyCommand::ShuttleForward, KeyScope::Preview, "L", "shuttle_forward",
     "Play forward; again: 2×, 4×"},
    {KeyCommand::ShuttlePause, KeyScope::Preview, "K", "shuttle_pause", "Pause"},
    {KeyCommand::ShuttleBackward, KeyScope::Preview, "J", "shuttle_backward",
     "Play backward frame by frame; again: 2×, 4×"},
    {KeyCommand::ChordStepBackward, KeyScope::Preview, "K+J", "chord_back", "One frame back"},
    {KeyCommand::ChordStepForward, KeyScope::Preview, "K+L", "chord_forward", "One frame forward"},
    {KeyCommand::StepBackward, KeyScope::Preview, "Left|,", "step_back", "Previous frame"},
    {KeyCommand::StepForward, KeyScope::Preview, "Right|.", "step_forward", "Next frame"},
    {KeyCommand::SecondBackward, KeyScope::Preview, "Shift+Left", "second_back", "1 second back"},
    {KeyCommand::SecondForward, KeyScope::Preview, "Shift+Right", "second_forward",
     "1 second forward"},
    {KeyCommand::TenSecondsBackward, KeyScope::Preview, "PgUp", "ten_back", "10 seconds back"},
    {KeyCommand::TenSecondsForward, KeyScope::Preview, "PgDown", "ten_forward",
     "10 seconds forward"},
    {KeyCommand::FirstFrame, KeyScope::Preview, "Home", "first_frame", "First frame"},
    {KeyCommand::LastFrame, KeyScope::Preview, "End", "last_frame", "Last frame"},
    {KeyCommand::VolumeUp, KeyScope::Preview, "Up", "volume_up", "Volume up 5 %"},
    {KeyCommand::VolumeDown, KeyScope::Preview, "Down", "volume_down", "Volume down 5 %"},
    {KeyCommand::Mute, KeyScope::Preview, "M", "mute", "Mute or unmute"},
    {KeyCommand::MarkIn, KeyScope::Preview, "I", "mark_in", "Mark the source's in point"},
    {KeyCommand::MarkOut, KeyScope::Preview, "O", "mark_out", "Mark the source's out point"},
    {KeyCommand::AppendToProject, KeyScope::Preview, "A", "append",
     "Append the source, between its marks, to the end of the project"},
    {KeyCommand::FrameWheel, KeyScope::Preview, "Wheel", "wheel",
     "One frame per notch (over the picture or the timeline)"},
    {KeyCommand::Fullscreen, KeyScope::Window, "F|F11", "fullscreen", "Full screen on or off"},
    {KeyCommand::LeaveFullscreen, KeyScope::Window, "Esc", "leave_fullscreen", "Leave full screen"},
    {KeyCommand::Loop, KeyScope::Window, "Ctrl+L", "loop", "Loop playback on or off"},
    {KeyCommand::ShowProperties, KeyScope::Window, "Ctrl+P", "properties",
     "Show or hide the selected clip's properties"},
    {KeyCommand::RecordVoice, KeyScope::Window, "Ctrl+R", "record_voice",
     "Record a voice over the project"},
    {KeyCommand::Open, KeyScope::Window, "Ctrl+O", "open", "Open a movie or a project"},
    {KeyCommand::NewProject, KeyScope::Window, "Ctrl+N", "new_project", "New project"},
    {KeyCommand::SaveProject, KeyScope::Window, "Ctrl+S", "save_project", "Save the project"},
    {KeyCommand::SaveProjectAs, KeyScope::Window, "Ctrl+Shift+S", "save_project_as",
     "Save the project as a new file"},
    {KeyCommand::Export, KeyScope::Window, "Ctrl+E", "export",
     "Export the project to a movie file"},
    {KeyCommand::Quit, KeyScope::Window, "Ctrl+Q", "quit", "Quit"},
    {KeyCommand::Help, KeyScope::Window, "F1", "help", "Keyboard shortcuts"},
    {KeyCommand::Split, KeyScope::Timeline, "S", "split", "Split the clip at the playhead"},
    {KeyCommand::Lift, KeyScope::Timeline, "Delete", "lift",
     "Remove the selected clips, leaving a gap"},
    {KeyCommand::RippleDelete, KeyScope::Timeline, "Shift+Delete", "ripple_delete",
     "Remove the selected clips and close the gap"},
    {KeyCommand::AddTrack, KeyScope::Timeline, "Ctrl+I", "add_track",
     "Add a video track above the others"},
    {KeyCommand::AddDissolve, KeyScope::Timeline, "T", "add_dissolve",
     "Add a dissolve of a second at the cut under the playhead"},
    {KeyCommand::AddFadeThroughBlack, KeyScope::Timeline, "Shift+T", "add_fade_black",
     "Add a fade through black at the cut under the playhead"},
    {KeyCommand::Undo, KeyScope::Timeline, "Ctrl+Z", "undo", "Undo"},
    {KeyCommand::Redo, KeyScope::Timeline, "Ctrl+Shift+Z|Ctrl+Y", "redo", "Redo"},
    {KeyCommand::ZoomIn, KeyScope::Timeline, "+|=", "zoom_in", "Zoom the timeline in"},
    {KeyCommand::ZoomOut, KeyScope::Timeline, "-", "zoom_out", "Zoom the timeline out"},
    {KeyCommand::ZoomToFit, KeyScope::Timeline, "\\", "zoom_fit",
     "Fit the whole project in the timeline"},
    {KeyCommand::ZoomWheel, KeyScope::Timeline, "Ctrl+Wheel", "zoom_wheel",
     "Zoom the timeline about the pointer (the wheel alone scrolls it)"},
    {KeyCommand::DragWithoutSnapping, KeyScope::Timeline, "Shift+Drag", "drag_free",
     "Drag a clip or its edge without snapping to cuts and the playhead"},
};

inline constexpr std::size_t kKeyCount = sizeof(kKeyTable) / sizeof(kKeyTable[0]);

}  // namespace orxkeys
