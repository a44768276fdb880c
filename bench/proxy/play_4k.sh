#!/usr/bin/env bash
# 4K30 H.264 playback at 1x on two cores (taskset), in the running program
# (bench/playback/run.sh: frames the preview painted, target >= 98 %) beside
# ffplay on the same cores in the same run (frames it did not drop, with an
# external clock as the program's sound clock would be).
# Usage: play_4k.sh <release build dir> [cores, default 0,1]
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
cores=${2:-0,1}
clip="$media/h264_4k30_10s_grain.mp4"
make_movie "$clip" 3840x2160 30 10 60 "noise=alls=8:allf=t+u"

echo "== OrxAVEdit, original file, 1x, cores $cores"
PLAYBACK_CLIP="$clip" taskset -c "$cores" bash "$(dirname "$0")/../playback/run.sh" "$build"
ours=$?

echo "== ffplay, same file, cores $cores"
log="$out/ffplay.log"
frames=$(packet_count "$clip")
SDL_AUDIODRIVER=dummy taskset -c "$cores" xvfb-run -a -s "-screen 0 1600x1000x24" \
  ffplay -hide_banner -autoexit -sync ext -x 1280 -y 720 -stats "$clip" 2>"$log" >/dev/null
# The last status line's "fd=" is the count of frames dropped.
dropped=$(tr '\r' '\n' <"$log" | grep -o 'fd= *[0-9]*' | tail -n 1 | tr -dc '0-9')
awk -v f="$frames" -v d="${dropped:-0}" 'BEGIN {
  printf "ffplay: %d / %d frames shown (%.1f %%), %d dropped\n", f - d, f, 100 * (f - d) / f, d }'
exit $ours
