#!/usr/bin/env bash
# The several-tracks project of run.sh (1080p30: a dissolve between two clips,
# a picture in picture at a quarter size, a PNG watermark) played at 1x on the
# Project monitor of the real program, under Xvfb, its sound on the virtual
# device paced in real time (a 100 ms buffer, as a sound card has one):
#  - frames shown / frames due (target >= 98 %) and the longest run of
#    frames that never reached the screen;
#  - the program's CPU over the playback, utime + stime from /proc, in cores
#    (target < 1.5);
#  - the sound's longest break, from the device's record: time between one
#    block's end and the next one's start, and digital silence inside the
#    continuous tone (target: none over 5 ms).
# Beside it in the same run, the baseline: ffmpeg compositing the same project
# with its filters at real-time speed (-re, to the null muxer), its CPU and
# our CPU as a multiple of it. Then both again on one core (taskset), and on
# half of it (a busy loop beside them), the slower machines: frames dropped
# evenly (the longest run at most one more than an even spread gives) and
# the sound still without a break.
# Usage: preview_monitor.sh <release build dir> [<core for the one-core run>]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# A screen of its own, unless there is one.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$here/preview_monitor.sh" "$@"
fi
. "$here/../lib.sh"
. "$here/project.sh"
bench_init "${1:-}" || exit 1
core=${2:-0}
bin=$(bench_binary "$build" OrxAVEdit) || exit 1
compose_media "$media"

compose_otio "$out/compose.otio"
hz=$(getconf CLK_TCK)

# play_project <name> [<launcher>]: one program, the project played once from
# its start; leaves <name>.shown ("<frame> <ns>" as each reached the screen,
# on the steady clock), <name>.raw (the
# sound heard) and "<wall s> <cpu ticks>" in <name>.cpu under $out.
play_project() {
  local name=$1 work="$out/$1" reply t0 t1 c0 c1 deadline pid
  mkdir -p "$work"
  BENCH_SOUND_DEVICE=virtual BENCH_LAUNCHER=${2:-} QT_QPA_PLATFORM=xcb \
    ORX_WAVEOUT_SPEED=1 ORX_WAVEOUT_LATENCY_MS=100 ORX_WAVEOUT_RECORD="$out/$name.raw" \
    start_app "$bin" "$work"
  pid=$APP_PID
  deadline=$((SECONDS + 60))
  until [[ $(ask panelhub.state) == *visible=1* ]]; do
    ((SECONDS < deadline)) || { echo "$name: no window within 60 s" >&2; return 1; }
    sleep 0.1
  done
  reply=$(ask "trackdesk.program.open $out/compose.otio")
  [ "${reply# }" = ok ] || { echo "$name: the project did not open: $reply" >&2; return 1; }
  until reply=$(ask trackdesk.program.state) &&
    [[ $'\t'$reply$'\t' == *$'\t'frames=$compose_frames$'\t'* && $reply == *shown=0* && $reply == *projectShown=1* ]]; do
    ((SECONDS < deadline)) || { echo "$name: no first picture: $reply" >&2; return 1; }
    sleep 0.1
  done
  # The timeline's thumbnails and sound outlines are no playback work.
  wait_idle "$pid" 30 || echo "$name: the program did not go idle before playing" >&2
  t0=$(date +%s%N) c0=$(cpu_ticks "$pid")
  ask trackdesk.program.play >/dev/null
  deadline=$((SECONDS + 60))
  until reply=$(ask trackdesk.program.state) && [[ $reply == *playing=0* ]]; do
    ((SECONDS < deadline)) || { echo "$name: still playing after 60 s" >&2; return 1; }
    sleep 0.5
  done
  t1=$(date +%s%N) c1=$(cpu_ticks "$pid")
  echo "$(((t1 - t0) / 1000000)) $((c1 - c0))" >"$out/$name.cpu"
  reply=$(ask trackdesk.program.shownFrames) || { echo "$name: no frames shown" >&2; return 1; }
  tr '\t' '\n' <<<"$reply" | sed -n 's/^ *\([0-9]*\):\([0-9]*\)$/\1 \2/p' >"$out/$name.shown"
  ask panelhub.quit >/dev/null || true
  wait "$pid" 2>/dev/null || true
  APP_PID=
}

# baseline <name> [<launcher>]: ffmpeg composing the project at real-time
# speed; "<wall ms> <cpu ticks>" in <name>.cpu.
baseline() {
  local name=$1
  compose_inputs -re
  TIMEFORMAT='%R %U %S'
  { time ${2:-} ffmpeg -hide_banner -loglevel error -nostdin "${compose_input_args[@]}" \
    -filter_complex "$compose_graph" -map '[v]' -map '[a]' -f null - 2>"$out/$name.err"; } \
    2>"$out/$name.time" || { echo "ffmpeg failed: $(head -3 "$out/$name.err")" >&2; return 1; }
  awk -v hz="$hz" '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * hz }' "$out/$name.time" >"$out/$name.cpu"
}

# The frames: "<shown> <longest run missing> <pace>" against 0 …
# compose_frames - 1; the pace is the project's time from the first frame
# shown to the last over the time between them on screen (1: real time).
frames_figures() {
  sort -n -u -k1,1 "$1" | awk -v n="$compose_frames" '
    { gap = $1 - last - 1; if (gap > run) run = gap; last = $1; shown++ }
    NR == 1 { first = $1; from = $2 }
    { to = $2 }
    BEGIN { last = -1 }
    END { gap = n - 1 - last; if (gap > run) run = gap
          printf "%d %d %.2f\n", shown, run, (to > from) ? (last - first) / 30 / ((to - from) / 1e9) : 0 }'
}

# The sound: "<longest break ms> <longest quiet ms> <its end, s into the
# playback> <quiet ms in all, counting quiets over 1 ms>" over the playback, from its first sound for the project's length
# less a frame at the end (the last frame's sound ends with the playback).
sound_figures() {
  local raw=$1 gap quiet
  gap=$(awk '!/^#/ && NF == 6 {
      if (seen && $1 - end > gap) gap = $1 - end
      end = $1 + $3 / ($5 * $6 / 8) / $4 * 1e9; seen = 1 }
    END { printf "%.1f", gap / 1e6 }' "$raw.blocks")
  quiet=$(od -An -v -td2 -w4 "$raw" | awk -v last="$(((compose_frames - 1) * 1600))" '
    { s = $1 < 0 ? -$1 : $1 }
    start == 0 && s > 64 { start = NR }
    start == 0 { next }
    NR - start > last { exit }
    s > 64 && run > 48 { total += run }
    { run = (s > 64) ? 0 : run + 1; if (run > longest) { longest = run; at = NR - start } }
    END { if (run > 48) total += run
          printf "%.1f %.2f %.0f", start ? longest / 48 : -1, at / 48000, total / 48 }')
  echo "$gap $quiet"
}

status=0
verdict() { if awk "BEGIN { exit !($1) }"; then echo PASS; else status=1; echo MISS; fi; }

# report <label> <name> <baseline name> <one core: 0 or 1>
report() {
  local shown run pace wall ticks bwall bticks gap quiet quiet_at quiet_all cores bcores pct
  read -r shown run pace < <(frames_figures "$out/$2.shown")
  read -r wall ticks <"$out/$2.cpu"
  read -r bwall bticks <"$out/$3.cpu"
  read -r gap quiet quiet_at quiet_all < <(sound_figures "$out/$2.raw")
  cores=$(awk -v t="$ticks" -v w="$wall" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz / (w / 1000) }')
  bcores=$(awk -v t="$bticks" -v w="$bwall" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz / (w / 1000) }')
  pct=$(awk -v s="$shown" -v n="$compose_frames" 'BEGIN { printf "%.1f", 100 * s / n }')
  echo "== $1: $compose_frames frames (10 s) played in $(awk -v w="$wall" 'BEGIN { printf "%.1f", w / 1000 }') s"
  if [ "$4" = 0 ]; then
    printf '  frames shown   %3d / %d (%5s %%), longest run dropped %d   target >= 98 %%   %s\n' \
      "$shown" "$compose_frames" "$pct" "$run" "$(verdict "$shown >= 0.98 * $compose_frames")"
    printf '  CPU            %s cores                                  target < 1.50    %s\n' \
      "$cores" "$(verdict "$cores < 1.5")"
  else
    # Dropped evenly: no run longer than an even spread of the dropped frames
    # between the shown ones, plus one.
    local even
    even=$(awk -v s="$shown" -v n="$compose_frames" 'BEGIN { e = (n - s) / (s ? s : 1); printf "%d", (e == int(e) ? e : int(e) + 1) + 1 }')
    printf '  frames shown   %3d / %d (%5s %%), longest run dropped %d   target: a run <= %d   %s\n' \
      "$shown" "$compose_frames" "$pct" "$run" "$even" "$(verdict "$run <= $even")"
    printf '  CPU            %s cores\n' "$cores"
  fi
  printf '  picture pace   %sx real time (the frames on screen against the project)   target >= 0.98   %s\n' \
    "$pace" "$(verdict "$pace >= 0.98")"
  printf '  sound          longest break %s ms, longest silence %s ms (ending %s s in; %s ms in all)   target <= 5 ms   %s\n' \
    "$gap" "$quiet" "$quiet_at" "$quiet_all" "$(verdict "$gap <= 5 && $quiet >= 0 && $quiet <= 5")"
  printf '  baseline       ffmpeg -re -filter_complex to null: %s cores over %.1f s; ours %s x its CPU\n' \
    "$bcores" "$(awk -v w="$bwall" 'BEGIN { print w / 1000 }')" \
    "$(awk -v a="$cores" -v b="$bcores" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')"
}

echo "(machine load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores)"
play_project all || exit 1
baseline ffmpeg_all || exit 1
report "Project monitor at 1x, 1080p30 PiP + watermark + dissolve" all ffmpeg_all 0
play_project one "taskset -c $core" || exit 1
baseline ffmpeg_one "taskset -c $core" || exit 1
report "the same on one core (taskset -c $core)" one ffmpeg_one 1
# Slower still: half of that core, a busy loop sharing it.
taskset -c "$core" bash -c 'while :; do :; done' &
hog=$!
bench_at_exit '[ -z "${hog:-}" ] || kill "$hog" 2>/dev/null'
play_project half "taskset -c $core" || exit 1
baseline ffmpeg_half "taskset -c $core" || exit 1
kill "$hog"
wait "$hog" 2>/dev/null
hog=
report "the same on half of one core (a busy loop beside it)" half ffmpeg_half 1
exit $status
