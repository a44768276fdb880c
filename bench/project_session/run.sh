#!/usr/bin/env bash
# The editor's project session against a release build tree: bash run.sh <build dir>
# Opens the hour's project of 500 clips from 20 files through the session,
# times edits and their undo as the editor runs them, and the GUI thread's
# part of an autosave, each beside its target and beside the bare JSON parse.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" project_session_bench) || exit 1
QT_QPA_PLATFORM=offscreen "$bin"
