#!/usr/bin/env bash
# The settings store and the program on a 45 MB settings file (500,000 keys):
# what set() costs its caller and what a write costs the writer thread, beside
# one plain write of the file; then the program's first answer on that file
# beside its first answer on a small one, both measured here, five runs each.
# Usage: run.sh <release build dir>
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
store_bench="$build/bench/settings_bench"
[ -x "$store_bench" ] || cmake --build "$build" --target settings_bench >/dev/null
bin=$(bench_binary "$build" OrxAVEdit)
runs=${RUNS:-5}

"$store_bench" "$out"
cp "$out/settings.ini" "$out/huge.ini"
printf '[General]\nlanguage=en-US.ini\ntrackdesk.autoplay=0\n' >"$out/small.ini"
printf 'trackdesk.autoplay=0\n' >>"$out/huge.ini"

now_us() { echo "${EPOCHREALTIME/./}"; }
# first_answer <settings file>: ms from launch to the first console answer.
first_answer() {
  rm -rf "$out/config" "$out/log"
  mkdir -p "$out/config" "$out/log"
  cp "$1" "$out/config/settings.ini"
  local start line answered
  start=$(now_us)
  coproc APP {
    ORX_COMMAND_STDIN=1 ORX_CONFIG_DIR="$out/config" ORX_LOG_DIR="$out/log" \
    ORX_WAVEOUT_DEVICE=null QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
      exec "$bin" 2>>"$out/stderr.txt"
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

small=$(for i in $(seq "$runs"); do first_answer "$out/small.ini"; done | median)
huge=$(for i in $(seq "$runs"); do first_answer "$out/huge.ini"; done | median)
echo "OrxAVEdit's first answer, median of $runs (machine load: $(cut -d' ' -f1-3 /proc/loadavg)):"
printf '  baseline: small settings file   %6d ms\n' "$small"
printf '  45 MB settings file             %6d ms  %5.2f x baseline\n' "$huge" \
  "$(awk -v a="$huge" -v b="$small" 'BEGIN { print (b > 0 ? a / b : 0) }')"
