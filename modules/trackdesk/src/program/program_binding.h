#pragma once
// Puts the project monitor into the workspace's "Project" preview and ties it
// to the project session: the project after every edit, the playhead both
// ways (the monitor shows where the playhead is moved; playing, the playhead
// follows the monitor), and the selected clip's transform handles over it.
namespace trackdesk {

class ProgramMonitor;
class Workspace;

// The monitor, owned by the workspace.
ProgramMonitor* bindProgramMonitor(Workspace* workspace);

}  // namespace trackdesk
