#!/usr/bin/env bash
# The settings store and the program on a 45 MB settings file (500,000 keys):
# what set() costs its caller and what a write costs the writer thread, beside
# one plain write of the file; then the program's first answer on that file
# beside its first answer on a small one, both measured here, five runs each.
# Usage: run.sh <release build dir>
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$(bench_build "${1:-}")
store_bench="$build/bench/settings_bench"
[ -x "$store_bench" ] || cmake --build "$build" --target settings_bench >/dev/null
bin=$(bench_binary "$build" OrxAVEdit)
runs=${RUNS:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$store_bench" "$work"
cp "$work/settings.ini" "$work/huge.ini"
printf '[General]\nlanguage=en-US.ini\ntrackdesk.autoplay=0\n' >"$work/small.ini"
printf 'trackdesk.autoplay=0\n' >>"$work/huge.ini"

now_us() { echo "${EPOCHREALTIME/./}"; }
# first_answer <settings file>: ms from launch to the first console answer.
first_answer() {
  rm -rf "$work/config" "$work/log"
  mkdir -p "$work/config" "$work/log"
  cp "$1" "$work/config/settings.ini"
  local start line answered
  start=$(now_us)
  coproc APP {
    ORX_COMMAND_STDIN=1 ORX_CONFIG_DIR="$work/config" ORX_LOG_DIR="$work/log" \
    ORX_WAVEOUT_DEVICE=null QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
      exec "$bin" 2>>"$work/stderr.txt"
  }
  local pid=$APP_PID
  printf 'panelhub.state\n' >&"${APP[1]}"
  while IFS= read -r -t 60 line <&"${APP[0]}"; do
    case "$line" in "mh>"*) answered=$(now_us); break ;; esac
  done
  printf 'panelhub.quit\n' >&"${APP[1]}"
  wait "$pid" || true
  echo $(( (answered - start) / 1000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

small=$(for i in $(seq "$runs"); do first_answer "$work/small.ini"; done | median)
huge=$(for i in $(seq "$runs"); do first_answer "$work/huge.ini"; done | median)
echo "OrxAVEdit's first answer, median of $runs (machine load: $(cut -d' ' -f1-3 /proc/loadavg)):"
printf '  baseline: small settings file   %6d ms\n' "$small"
printf '  45 MB settings file             %6d ms  %5.2f x baseline\n' "$huge" \
  "$(awk -v a="$huge" -v b="$small" 'BEGIN { print (b > 0 ? a / b : 0) }')"
