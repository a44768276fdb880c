#!/usr/bin/env bash
# pcmsink benchmarks against a release build tree ($1). The library's own
# diagnostics on standard error are dropped; the figures go to standard output.
set -uo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
status=0
for bench in pcmsink_alloc_bench pcmsink_idle_cpu_bench pcmsink_latency_bench; do
  exe="$build/bench/$bench"
  if [ ! -x "$exe" ]; then
    echo "$bench: not built" >&2
    status=1
    continue
  fi
  "$exe" 2>/dev/null || status=1
done
exit $status
