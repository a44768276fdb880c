#!/usr/bin/env bash
# Proxies in the running program on a 1080p30 H.264 clip with a keyframe every
# 250 frames (PROXY_BENCH_SECONDS long, 600 by default):
#  - the proxy made in the editor's background (a fresh cache): its speed as a
#    multiple of real time (target >= 4 on 2 cores) and the GUI thread's longest
#    stall meanwhile (target <= 50 ms);
#  - a slow scrub with the proxy, one step of the handle every 150 ms: the time
#    from each move to its picture (target <= 150 ms), each the proxy's exact
#    frame of that position; then the movie's own frame after the last move;
#  - Left held for 3 s (repeats every 33 ms): pictures per second (target >= 20).
# Usage: editor.sh <release build dir>
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" OrxAVEdit) || exit 1
seconds=${PROXY_BENCH_SECONDS:-600}
clip="$media/h264_1080p30_${seconds}s_gop250.mp4"
make_pattern "$clip" 1920x1080 30 "$seconds" 250

BENCH_PROXIES=1 start_app "$bin" "$out"
printf 'thumbnail.cache.dir=%s\n' "$out/cache" >>"$out/config/settings.ini"
pid=$APP_PID
state() { ask trackdesk.state; }
until [ "$(value "$(ask panelhub.state)" visible)" = 1 ]; do sleep 0.1; done
ask "loadProject $clip" >/dev/null
until [ "$(value "$(state)" proxy)" = making ]; do sleep 0.05; done
t0=$(date +%s%N)
while :; do
  s=$(state); p=$(value "$s" proxy)
  [ "$p" = making ] || break
  sleep 0.2
done
t1=$(date +%s%N)
stall=$(value "$s" guiStallMs)
[ "$p" = ready ] || { echo "no proxy: $p" >&2; exit 1; }
status=0
awk -v s="$seconds" -v ms="$(( (t1 - t0) / 1000000 ))" -v stall="$stall" -v cores="$(nproc)" 'BEGIN {
  printf "proxy of %d s made in the editor in %.1f s: %.2fx real time (target >= 4; %d cores seen); longest GUI stall %d ms (target <= 50)\n", s, ms / 1000, s * 1000 / ms, cores, stall
  exit !(s * 1000 / ms >= 4 && stall <= 50) }' || status=1

# A slow scrub: 200 moves of 1/2000 of the movie (about a pixel of a wide
# timeline) 150 ms apart, from 40 % on.
ask "trackdesk.pictures clear" >/dev/null
ask "trackdesk.timeline sweep 0.4 0.5 200 150" >/dev/null
until [ "$(value "$(state)" sweeping)" = 0 ]; do sleep 0.1; done
sleep 1
tr '\t' '\n' <<<"$(ask trackdesk.pictures)" >"$out/scrub"
awk -F: 'NF == 4 && $2 == 2 { n++; if ($4 > m) m = $4; s += $4; if ($4 > 150) late++ }
  NF == 4 && $2 == 0 { key++ }
  END { printf "slow scrub: %d proxy pictures, %.0f ms on average from the move, %d ms at most, %d later than 150 ms, %d keyframe pictures (target: none late)\n", n, s / (n ? n : 1), m, late, key
        exit !(n > 0 && late == 0) }' "$out/scrub" || status=1
last=$(grep ':1:' "$out/scrub" | tail -n 1)
echo "after the last move: the movie's exact frame $last (frameMs:1:requestedMs:ms from the request)"

# Left held for 3 s from the middle of a GOP.
ask "trackdesk.seek $(( seconds * 1000 / 2 + 4000 ))" >/dev/null
sleep 1
ask "trackdesk.pictures clear" >/dev/null
ask "trackdesk.key hold Left 90 33" >/dev/null
until [ "$(value "$(state)" holding)" = 0 ]; do sleep 0.1; done
# Asked here, not in the pipeline: a pipeline's subshells do not have the
# program's console.
pictures=$(ask trackdesk.pictures)
tr '\t' '\n' <<<"$pictures" | awk -F: 'NF == 4 && $2 != 0 { seen[$1] = 1 }
  END { n = 0; for (k in seen) ++n; printf "Left held 3 s: %d distinct exact pictures, %.1f a second (target >= 20)\n", n, n / 2.97; exit !(n / 2.97 >= 20) }' || status=1
ask panelhub.quit >/dev/null || true
wait "$pid" || true
exit $status
