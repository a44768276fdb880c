#!/usr/bin/env bash
# Playback in the running program: a 1080p30 H.264 clip of 10 s (a moving
# pattern with film grain, about 8 Mbit/s like camera footage) played for its
# whole length on the null sound device (paced in real time like a sound card).
# Prints the frames the preview painted against the movie's frames (target at
# least 98 %) and the program's average CPU use while playing (target below 0.6
# core). Usage: run.sh <release build dir>
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" OrxAVEdit)

# PLAYBACK_CLIP plays another movie (bench/proxy/play_4k.sh: a 4K clip).
clip="${PLAYBACK_CLIP:-$media/playback_1080p30_grain.mp4}"
[ -n "${PLAYBACK_CLIP:-}" ] || make_movie "$clip" 1920x1080 30 10 60 "noise=alls=12:allf=t+u"

# Playback starts when asked, after the thumbnails are done.
start_app "$bin" "$out"
pid=$APP_PID

until [ "$(value "$(ask panelhub.state)" visible)" = 1 ]; do sleep 0.1; done
ask "loadProject $clip" >/dev/null
for _ in $(seq 300); do
  state=$(ask trackdesk.state)
  [ "$(value "$state" loaded)" = 1 ] && break
  [ -n "$(value "$state" error)" ] && { echo "cannot open: $(value "$state" error)" >&2; exit 1; }
  sleep 0.1
done
# Let the thumbnails finish so that they do not count as playback work.
for _ in $(seq 300); do
  [ "$(value "$(ask trackdesk.state)" thumbnails)" = 10 ] && break
  sleep 0.1
done

hz=$(getconf CLK_TCK)
t0=$(date +%s.%N); c0=$(cpu_ticks "$pid")
ask trackdesk.play >/dev/null
for _ in $(seq 300); do
  sleep 0.2
  state=$(ask trackdesk.state)
  [ "$(value "$state" playing)" = 0 ] && break
done
t1=$(date +%s.%N); c1=$(cpu_ticks "$pid")
ask panelhub.quit >/dev/null || true
wait "$pid" || true

duration=$(value "$state" duration)
fps=$(value "$state" fps)
presented=$(value "$state" presented)
delivered=$(value "$state" delivered)
awk -v n="$presented" -v d="$delivered" -v dur="$duration" -v fps="$fps" \
    -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    -v clip="$(basename "$clip")" -v paint="$(value "$state" paintUs)" -v p90="$(value "$state" syncP90)" -v mx="$(value "$state" syncMax)" '
BEGIN {
  frames = int(dur * fps / 1000 + 0.5)
  wall = t1 - t0
  cpu = c / hz / wall
  printf "playback %s, %.1f s played in %.1f s wall time\n", clip, dur / 1000, wall
  printf "frames shown: %d / %d movie frames (%.1f %%; %d decoded), target >= 98 %%\n", n, frames, 100 * n / frames, d
  printf "average CPU: %.2f cores (%.0f %% of one core), target < 0.6 core\n", cpu, 100 * cpu
  printf "A/V sync: shown frame behind the audio clock by %d ms (90th percentile), %d ms at most; preview repaint %.1f ms on average\n", p90, mx, paint / 1000
  exit !(n >= 0.98 * frames && cpu < 0.6)
}'
