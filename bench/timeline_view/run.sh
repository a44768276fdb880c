#!/usr/bin/env bash
# The timeline screen against a release build tree: bash run.sh <build dir>
# Paints a project of an hour of 500 clips from 20 files while scrolling and
# zooming, each frame's paint time beside the 16 ms target and beside the
# paint of the empty timeline. The files are one generated ten-minute movie
# under 20 names, so the clips show real thumbnails and sound outlines.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" timeline_view_bench) || exit 1
make_movie "$media/ten_minutes_small.mp4" 320x180 29.97 600 300 || exit 1
QT_QPA_PLATFORM=offscreen "$bin" "$media/ten_minutes_small.mp4"
