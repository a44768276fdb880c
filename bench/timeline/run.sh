#!/usr/bin/env bash
# The edit model against a release build tree: bash run.sh <build dir>
# Opens a project of an hour of 500 clips from 20 files and times every edit
# and its undo, each beside its target and beside the JSON parse alone.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" timeline_bench) || exit 1
"$bin"
