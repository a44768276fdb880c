#!/usr/bin/env bash
# Start and quit of the whole program with a local 1080p clip named on the
# command line, as a user starts it: launch -> main window shown, launch ->
# first picture of the movie in the preview, and quit -> process gone.
# Five runs; prints the medians beside their targets (0.5 s, 1 s, 0.3 s) and
# each median as a share of its target, and beside the wall times the CPU time
# the program had used by then: on a busy machine the wall times grow with
# the load, the CPU times much less. Usage: run.sh <release build dir>
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" OrxAVEdit)
runs=${RUNS:-5}

clip="$media/start_1080p25.mp4"
make_movie "$clip" 1920x1080 25 20 50

# The polls below start no process: on two cores a process per poll would
# take time from the program being measured.
now_ms() { local us=${EPOCHREALTIME/./}; echo $(( us / 1000 )); }
elapsed_ms() { local us=${EPOCHREALTIME/./}; echo $(( us / 1000 - start )); }
has() { [[ $'\t'${1# }$'\t' == *$'\t'$2$'\t'* ]]; }  # has <reply> <key=value>

# CPU time (user + system) a process has used so far, in milliseconds.
cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{ print int(($14 + $15) * 1000 / hz) }' "/proc/$1/stat"; }

# One run; prints "<window ms> <picture ms> <quit ms> <window cpu ms> <picture cpu ms>".
one_run() {
  rm -rf "$out/config" "$out/log"
  mkdir -p "$out/config" "$out/log"
  # A still first picture: no playback to wait behind.
  printf '[General]\nlanguage=en-US.ini\ntrackdesk.autoplay=0\n' >"$out/config/settings.ini"
  local start window="" picture="" quit_at gone reply line window_cpu picture_cpu
  start=$(now_ms)
  coproc APP {
    ORX_COMMAND_STDIN=1 ORX_CONFIG_DIR="$out/config" ORX_LOG_DIR="$out/log" \
    ORX_WAVEOUT_DEVICE=null QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
      exec "$bin" "$clip" 2>>"$out/stderr.txt"
  }
  local pid=$APP_PID
  ask() {
    printf '%s\n' "$1" >&"${APP[1]}"
    while IFS= read -r -t 30 line <&"${APP[0]}"; do
      case "$line" in "mh> "*|"mh>") reply=${line#mh>}; return 0 ;; "mh! "*) return 1 ;; esac
    done
    return 1
  }
  until [ -n "$window" ]; do
    ask panelhub.state
    has "$reply" visible=1 && window=$(elapsed_ms) && window_cpu=$(cpu_ms "$pid")
  done
  until [ -n "$picture" ]; do
    ask trackdesk.state || true
    has "$reply" pictureShown=1 && picture=$(elapsed_ms) && picture_cpu=$(cpu_ms "$pid")
    (( ${EPOCHREALTIME/./} / 1000 - start > 30000 )) && { echo "no picture within 30 s" >&2; return 1; }
  done
  # Quit once the window is complete (its thumbnails in place), as a user would.
  until [ "$(value "$reply" thumbnails)" = 10 ]; do
    ask trackdesk.state || true
    [ $(( $(now_ms) - start )) -gt 60000 ] && { echo "no thumbnails within 60 s" >&2; return 1; }
  done
  quit_at=$(now_ms)
  printf 'panelhub.quit\n' >&"${APP[1]}"
  wait "$pid" || true
  gone=$(( $(now_ms) - quit_at ))
  echo "$window $picture $gone $window_cpu $picture_cpu"
}

: >"$out/results"
for i in $(seq "$runs"); do one_run >>"$out/results"; done

column_median() { awk -v c="$1" '{ print $c }' "$out/results" | median; }
report() {  # report <label> <column> <target ms> [<cpu column>]
  local m cpu=""
  m=$(column_median "$2")
  [ -n "${4:-}" ] && cpu="   cpu $(column_median "$4") ms"
  printf '%-26s median %5d ms   target <= %4d ms   %3d %% of target%s   (runs: %s)\n' \
    "$1" "$m" "$3" $(( 100 * m / $3 )) "$cpu" "$(awk -v c="$2" '{ printf "%s ", $c }' "$out/results")"
}
echo "OrxAVEdit with $(basename "$clip") (1920x1080), $runs runs:"
echo "(machine load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores)"
report "launch -> window shown" 1 500 4
report "launch -> first picture" 2 1000 5
report "quit -> process exit" 3 300
if [ -s "$out/stderr.txt" ]; then
  echo "the program wrote on standard error:"
  head -5 "$out/stderr.txt"
fi
