#!/usr/bin/env bash
# Starts the built program with a movie (default: the sample clip the build
# generates). Without a display it runs under a virtual X server.
set -euo pipefail
build=${1:-build}
movie=${2:-}
[ -n "$movie" ] || movie="$build/media/sample.mp4"
bin="$build/bin/OrxAVEdit"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$movie"
fi
echo "No display: running under Xvfb." >&2
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$bin" "$movie"
