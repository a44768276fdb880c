#!/usr/bin/env bash
# Runs every component's benchmark script against a release build tree.
set -uo pipefail
build=$(cd "${1:-build-release}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
status=0
for script in "$here"/*/run.sh; do
  [ -f "$script" ] || continue
  echo "=== $(basename "$(dirname "$script")") ==="
  bash "$script" "$build" || status=1
done
exit $status
