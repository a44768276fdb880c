#!/usr/bin/env bash
# Scrubbing in the running program on a 1080p30 H.264 movie with a keyframe
# every 250 frames (3 min): 30 handle moves 30 ms apart across the movie, then
# the release. Prints the median time from a move to its keyframe picture
# (target at most 100 ms) and from the release to the exact frame, beside one
# exact fetch of framesrc at the same place on a decoder of its own (target at
# most 1.2 times that). Sweeps and baseline fetches alternate, pass by pass.
# Then 30 single steps back from the middle of a GOP: the median time from the
# key press to the exact frame (target at most 50 ms).
# Usage: run.sh <release build dir> [passes]
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
passes=${2:-6}
bin=$(bench_binary "$build" OrxAVEdit)
fetch=$(bench_binary "$build" exact_fetch_bench)

bash "$(dirname "$0")/../../modules/tests/media/make_preview_media.sh" "$media"
clip="$media/longgop_1080p.mp4"

start_app "$bin" "$out"
pid=$APP_PID
# wait_state <key> <value>: polls trackdesk.state for at most a minute.
wait_state() {
  for _ in $(seq 600); do
    [ "$(value "$(ask trackdesk.state)" "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  echo "trackdesk.state never had $1=$2" >&2
  return 1
}

until [ "$(value "$(ask panelhub.state)" visible)" = 1 ]; do sleep 0.1; done
ask "loadProject $clip" >/dev/null
wait_state loaded 1
# The thumbnails are work of their own: done before the first sweep.
wait_state thumbnails 10
wait_state pictureExact 1

: >"$out/keys"; : >"$out/exact"; : >"$out/base"; : >"$out/ratio"
for pass in $(seq "$passes"); do
  # Back and forth, so that each pass ends somewhere else.
  if (( pass % 2 )); then range="0.02 0.98"; else range="0.97 0.03"; fi
  ask "trackdesk.pictures clear" >/dev/null
  ask "trackdesk.timeline sweep $range 30 30" >/dev/null
  wait_state sweeping 0
  final=$(value "$(ask trackdesk.state)" position)
  wait_state pictureExact 1
  # "frameMs:exact:requestedMs:latencyMs" items, tab-separated.
  pictures=$(ask trackdesk.pictures)
  tr '\t' '\n' <<<"$pictures" | awk -F: -v keys="$out/keys" -v exact="$out/exact" \
    -v final="$final" 'NF == 4 { if ($2 == 1) { if ($3 == final) print $4 >> exact } else { print $4 >> keys; seen[$1] = 1 } }
    END { n = 0; for (k in seen) ++n; printf "pass: %d distinct keyframe pictures, ", n }'
  base=$("$fetch" "$clip" "$final")
  exact=$(tail -n 1 "$out/exact")
  echo "$base" >>"$out/base"
  awk -v e="$exact" -v b="$base" 'BEGIN { print e / b }' >>"$out/ratio"
  echo "release at $final ms: exact frame after $exact ms, framesrc alone $base ms"
done

# Steps back: 30 presses of Left from the middle of a GOP (frame 400 of the
# GOP 250…499), each once the frame before is on screen.
frame_ms() { awk -v i="$1" 'BEGIN { t = i * 1000 / 30; print (t == int(t)) ? t : int(t) + 1 }'; }
ask "trackdesk.seek $(frame_ms 400)" >/dev/null
wait_state picture "$(frame_ms 400)"
ask "trackdesk.pictures clear" >/dev/null
for i in $(seq 30); do
  ask "trackdesk.key Left" >/dev/null
  wait_state picture "$(frame_ms $((400 - i)))"
done
pictures=$(ask trackdesk.pictures)
tr '\t' '\n' <<<"$pictures" | awk -F: 'NF == 4 && $2 == 1 { print $4 }' >"$out/steps"
ask panelhub.quit >/dev/null || true
wait "$pid" || true

status=0
key=$(median <"$out/keys")
exact=$(median <"$out/exact")
base=$(median <"$out/base")
ratio=$(median <"$out/ratio")
awk -v key="$key" -v exact="$exact" -v base="$base" -v ratio="$ratio" -v n="$(wc -l <"$out/keys")" -v p="$passes" 'BEGIN {
  printf "scrub 1080p30 GOP 250, %d passes: move -> keyframe picture %.0f ms (median of %d), target <= 100 ms\n", p, key, n
  printf "release -> exact frame %.0f ms, one exact fetch of framesrc at the same place %.0f ms (medians);\n", exact, base
  printf "  ratio of the two in each pass %.2f (median), target <= 1.2\n", ratio
  exit !(key <= 100 && ratio <= 1.2)
}' || status=1
awk -v step="$(median <"$out/steps")" -v n="$(wc -l <"$out/steps")" 'BEGIN {
  printf "step back in a GOP of 250: %.0f ms from the key press to the exact frame (median of %d), target <= 50 ms\n", step, n
  exit !(step <= 50)
}' || status=1
exit $status
