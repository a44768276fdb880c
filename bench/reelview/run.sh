#!/usr/bin/env bash
# reelview benchmarks against a release build tree: bash run.sh <build dir>
# Generates a 1080p H.264 clip on first use (into <build>/bench-media) and
# prints each measurement beside its framesrc or memcpy baseline with the ratio.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" reelview_bench) || exit 1
clip="$media/reelview_1080p.mp4"
# 8 s of 1080p H.264 with B-frames, one keyframe every 4 s.
make_pattern "$clip" 1920x1080 25 8 100 || exit 1
QT_QPA_PLATFORM=offscreen "$bin" "$clip" 50
