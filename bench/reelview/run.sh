#!/usr/bin/env bash
# reelview benchmarks against a release build tree: bash run.sh <build dir>
# Generates a 1080p H.264 clip on first use (into <build>/bench-media) and
# prints each measurement beside its framesrc or memcpy baseline with the ratio.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
build=$(bench_build "${1:-}") || exit 1
bin=$(bench_binary "$build" reelview_bench) || exit 1
media="$build/bench-media"
clip="$media/reelview_1080p.mp4"
# 8 s of 1080p H.264 with B-frames, one keyframe every 4 s.
make_clip "$clip" -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=8" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 100 -sc_threshold 0 -f mp4 || exit 1
QT_QPA_PLATFORM=offscreen "$bin" "$clip" 50
