#!/usr/bin/env bash
# check-dll-exports.sh OBJDUMP DLL
# The pcmsink DLL exports the orxa::AudioPlayer interface and
# orxa::setDiagnosticSink and nothing else (no engine, queue or runtime
# internals), and plays through WINMM.dll.
set -euo pipefail
objdump=$1
dll=$2

dump=$("$objdump" -p "$dll")
# The export names follow the "[Ordinal/Name Pointer] Table" heading.
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
               on && /^\s*$/ {on = 0}
               on {print $NF}' <<<"$dump" | c++filt)

status=0
[ -n "$exports" ] || { echo "$dll: exports nothing"; status=1; }
while IFS= read -r name; do
  [ -z "$name" ] && continue
  case "$name" in
    "orxa::AudioPlayer::"* | "vtable for orxa::AudioPlayer" | "typeinfo for orxa::AudioPlayer") ;;
    "orxa::setDiagnosticSink("*) ;;
    *) echo "$dll: exports more than the player: $name"; status=1 ;;
  esac
done <<<"$exports"

for member in "AudioPlayer()" "~AudioPlayer()" "play(int, int, int)" "stop()" \
              "write_pcm(char const*, int, bool)" "set_silence(bool)" "wait_for_next(int)" \
              "cached_bytes() const" "cached_millisec() const"; do
  grep -qxF "orxa::AudioPlayer::$member" <<<"$exports" ||
    { echo "$dll: does not export orxa::AudioPlayer::$member"; status=1; }
done

grep -q "^orxa::setDiagnosticSink(" <<<"$exports" ||
  { echo "$dll: does not export orxa::setDiagnosticSink"; status=1; }

grep -qi "DLL Name: WINMM.dll" <<<"$dump" || { echo "$dll: does not import WINMM.dll"; status=1; }

if [ $status -eq 0 ]; then
  echo "$dll: exports exactly orxa::AudioPlayer and orxa::setDiagnosticSink ($(wc -l <<<"$exports") symbols), imports WINMM.dll"
fi
exit $status
