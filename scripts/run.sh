#!/usr/bin/env bash
# Starts the built program with a movie (default: the sample clip the build
# generates). Without a display it runs under a virtual X server for a few
# seconds, saves a picture of its window and exits.
set -euo pipefail
build=${1:-build}
movie=${2:-}
[ -n "$movie" ] || movie="$build/media/sample.mp4"
bin="$build/bin/OrxAVEdit"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$movie"
fi
shot="$(cd "$build" && pwd)/run-screenshot.png"
seconds=${RUN_SECONDS:-6}
echo "No display: running OrxAVEdit under a virtual X server (Xvfb) for $seconds s." >&2
rm -f "$shot"
# The program's command console takes the picture and quits it.
{ sleep "$seconds"; echo "panelhub.grab $shot"; sleep 1; echo "panelhub.quit"; } |
  ORX_COMMAND_STDIN=1 timeout $((seconds + 30)) \
    xvfb-run -a -s "-screen 0 1600x1000x24" "$bin" "$movie" >/dev/null || true
if [ -s "$shot" ]; then
  echo "A picture of the window: $shot"
else
  echo "The program did not show its window; see the log in \${XDG_STATE_HOME:-~/.local/state}/OrxAVEdit/." >&2
  exit 1
fi
