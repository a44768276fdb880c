#!/usr/bin/env bash
# Proxy benchmark against a release build tree: bash run.sh <build dir>
# A generated 1080p30 H.264 clip with a keyframe every 250 frames
# (PROXY_BENCH_SECONDS long, 600 by default) made into a proxy with each
# preset: the speed as a multiple of real time (target >= 4 on 2 cores for
# the default preset; the cores of the run are printed), then each proxy
# decoded on one thread, the time per frame of both and which is faster.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" proxy_bench) || exit 1
seconds=${PROXY_BENCH_SECONDS:-600}
clip="$media/h264_1080p30_${seconds}s_gop250.mp4"
make_pattern "$clip" 1920x1080 30 "$seconds" 250
"$bin" "$clip" "$out"
