#!/usr/bin/env bash
# Runs every component's benchmark script against a release build tree.
set -uo pipefail
build=$(cd "${1:-build-release}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
status=0
# Besides each folder's run.sh, the benchmarks that run on their own.
also=(compose/preview_monitor.sh)
for script in "$here"/*/run.sh "${also[@]/#/$here/}"; do
  [ -f "$script" ] || continue
  name=$(basename "$(dirname "$script")")
  [ "${script##*/}" = run.sh ] || name+=" ($(basename "$script"))"
  echo "=== $name ==="
  bash "$script" "$build" || status=1
done
exit $status
