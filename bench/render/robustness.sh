#!/usr/bin/env bash
# Robustness of orxrender's exports against a release build tree: bash robustness.sh <build dir>
# - ROBUST_KILLS (200) exports killed (SIGKILL) at random moments: none may
#   leave a file under the target's name, unless it finished first and the
#   file is whole (ffprobe reads it and counts every frame);
# - a 64 kB tmpfs as the target's folder (root only; skipped, saying so,
#   without): the disk-full reason and no part file;
# - a source cut short while the export reads it: the export ends with that
#   reason, and leaves neither the target nor a part file.
set -uo pipefail
. "$(dirname "$0")/../lib.sh"
bench_init "${1:-}" || exit 1
bin=$(bench_binary "$build" orxrender) || exit 1
kills=${ROBUST_KILLS:-200}

clip="$media/robust_320x240_8s.mp4"
make_movie "$clip" 320x240 25 8 25

bench_at_exit 'mountpoint -q "$out/disk" 2>/dev/null && umount -l "$out/disk"'

# project <file> <media> <frames>: the media's first frames, picture and sound.
project() {
  cat >"$1" <<JSON
{"OTIO_SCHEMA": "Timeline.1", "name": "robust", "metadata": {"orx": {"width": 320, "height": 240, "frame_rate": [25, 1], "sample_rate": 48000}},
 "tracks": {"OTIO_SCHEMA": "Stack.1", "name": "tracks", "children": [
  {"OTIO_SCHEMA": "Track.1", "name": "V1", "kind": "Video", "children": [$(otio_clip "$2" 25 0 "$3")]},
  {"OTIO_SCHEMA": "Track.1", "name": "A1", "kind": "Audio", "children": [$(otio_clip "$2" 48000 0 $(( $3 * 1920 )))]}]}}
JSON
}
status=0

project "$out/short.otio" "$clip" 50
broken=0 finished=0
for ((i = 0; i < kills; i++)); do
  target="$out/killed_$i.mp4"
  "$bin" "$out/short.otio" -o "$target" --preset h264-fast >/dev/null 2>&1 &
  pid=$!
  sleep "0.$(printf '%03d' $(( RANDOM % 600 )))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [ -e "$target" ]; then
    frames=$(frame_count "$target" 2>/dev/null)
    if [ "$frames" = 50 ]; then finished=$(( finished + 1 )); else broken=$(( broken + 1 )); fi
  fi
  rm -f "$target" "$target.part"
done
verdict=$([ "$broken" -eq 0 ] && echo PASS || echo MISS)
printf '%-34s %s of %s left a broken file under the target name (target 0); %s finished before the kill, whole %s\n' \
  "orxrender killed at random moments" "$broken" "$kills" "$finished" "$verdict"
[ "$verdict" = PASS ] || status=1

mkdir -p "$out/disk"
if mount -t tmpfs -o size=64k tmpfs "$out/disk" 2>/dev/null; then
  "$bin" "$out/short.otio" -o "$out/disk/full.mkv" --preset lossless 2>"$out/full.err" >/dev/null
  code=$?
  left=$(ls -A "$out/disk" | wc -l)
  umount -l "$out/disk"
  reason=$(head -1 "$out/full.err")
  verdict=$([ "$code" -eq 1 ] && [ "$left" -eq 0 ] && grep -q "disk" <<<"$reason" && echo PASS || echo MISS)
  printf '%-34s exit %s, %s files left, "%s" %s\n' "export onto a full 64 kB tmpfs" "$code" "$left" "$reason" "$verdict"
  [ "$verdict" = PASS ] || status=1
else
  printf '%-34s skipped: mounting a tmpfs needs root\n' "export onto a full 64 kB tmpfs"
fi

cp "$clip" "$out/source.mp4"
project "$out/long.otio" "$out/source.mp4" 200
target="$out/cut_short.mp4"
coproc RENDER { exec "$bin" "$out/long.otio" -o "$target" --preset h264 --progress 2>"$out/short.err"; }
render_pid=$RENDER_PID
while IFS= read -r line <&"${RENDER[0]}"; do
  # A quarter in, the source loses its second half.
  if [ "${line#progress }" != "$line" ] && [ "$(cut -d' ' -f2 <<<"$line")" -ge 50 ]; then
    truncate -s $(( $(stat -c %s "$out/source.mp4") / 2 )) "$out/source.mp4"
    break
  fi
done
cat <&"${RENDER[0]}" >/dev/null 2>&1
wait "$render_pid"
code=$?
reason=$(head -1 "$out/short.err")
left=$(ls "$target" "$target.part" 2>/dev/null | wc -l)
verdict=$([ "$code" -eq 1 ] && [ "$left" -eq 0 ] && grep -q "cut short during the export" <<<"$reason" && echo PASS || echo MISS)
printf '%-34s exit %s, %s files left, "%s" %s\n' "source cut short mid-export" "$code" "$left" "$reason" "$verdict"
[ "$verdict" = PASS ] || status=1
exit $status
