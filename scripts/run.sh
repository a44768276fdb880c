#!/usr/bin/env bash
# Starts the built program with a movie (default: the sample clip the build
# generates). Without a display it runs under a virtual X server until the
# movie is open (at most a minute), plays it for a few seconds, saves a
# picture of the window, quits and prints where the picture is.
set -euo pipefail
build=${1:-build}
movie=${2:-}
[ -n "$movie" ] || movie="$build/media/sample.mp4"
bin="$build/bin/OrxAVEdit"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$movie"
fi
shot="$(cd "$build" && pwd)/run-screenshot.png"
echo "No display: running OrxAVEdit under a virtual X server (Xvfb) to take a picture of its window." >&2
rm -f "$shot"

# The program's command console: one reply line per command line.
coproc APP {
  ORX_COMMAND_STDIN=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$bin" "$movie"
}
ask() {  # ask <command line> -> the reply on stdout
  local line
  printf '%s\n' "$1" >&"${APP[1]}"
  while IFS= read -r -t 60 line <&"${APP[0]}"; do
    case "$line" in "mh>"*) echo "${line#mh>}"; return 0 ;; "mh! "*) return 1 ;; esac
  done
  return 1
}
# Open, failed, or a minute gone.
for _ in $(seq 120); do
  state=$(ask trackdesk.state || true)
  case "$state" in *thumbnails=10*|*audioOnly=1*|*error=?*) break ;; esac
  sleep 0.5
done
sleep "${RUN_SECONDS:-3}"
ask "panelhub.grab $shot" >/dev/null || true
ask panelhub.quit >/dev/null || true
wait "$APP_PID" 2>/dev/null || true
if [ -s "$shot" ]; then
  echo "A picture of the window: $shot"
else
  echo "The program did not show its window; its log: \${XDG_STATE_HOME:-~/.local/state}/OrxAVEdit/OrxAVEdit.log" >&2
  exit 1
fi
