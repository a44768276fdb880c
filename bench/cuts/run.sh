#!/usr/bin/env bash
# Playing across cuts, against a release build tree: bash run.sh <build dir>
# 1. The renderer at the playback's pace across 10 mid-GOP cuts of a grainy
#    1080p30 clip with a key frame every 250 frames: the longest picture at a
#    cut with the next clip's reader made ready ahead and without (target: at
#    most a frame interval, 33.3 ms), in the same run.
# 2. The real program (the end-to-end tests' project of ten mid-GOP cuts of
#    the 1080p30 GOP-250 movie, on the virtual sound device with a 250 ms
#    buffer): the frames shown across the cuts, the longest hold at a cut, the
#    sound's offset from its picture at each cut, and the pause latency of the
#    project monitor and of the source view, each beside its target.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bench=$(bench_binary "$build" cut_lookahead_bench) || exit 1
clip="$media/cuts_1080p30_gop250_grain_90s.mp4"
make_movie "$clip" 1920x1080 30 90 250 "noise=alls=12:allf=t+u"

echo "== the renderer across 10 mid-GOP cuts (45 frames a clip)"
"$bench" "$clip" 250 45 10

echo "== the program: frames shown across cuts, pause latency"
ORX_BIN_DIR="$build/bin" ORX_MEDIA_DIR="$build/media" QT_QPA_PLATFORM=offscreen \
  "$build/tests/trackdesk_e2e_test" --gtest_filter='ProjectCutsE2e*:PauseE2e*' |
  grep -E 'frames shown|across cuts|sound:|pause latency|pause:|OK|FAILED'
