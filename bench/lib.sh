# Shared by the benchmark scripts (sourced): the release build directory and
# the clips they generate on first use into <build>/bench-media.

# bench_build <dir>: the absolute path of the release build tree given as $1.
bench_build() { cd "${1:?usage: run.sh <release build dir>}" && pwd; }

# bench_init <build dir>: the prelude of a benchmark script. Sets build (the
# release tree's absolute path), media (<build>/bench-media, where the clips
# are made on first use) and out (a scratch folder of this run, removed on
# exit after the commands given to bench_at_exit; kept, and named, with
# BENCH_KEEP=1).
bench_init() {
  build=$(bench_build "$1") || return 1
  media="$build/bench-media"
  out=$(mktemp -d) || return 1
  trap bench_exit EXIT
}
bench_exit_commands=()
# bench_at_exit <command>: evaluated on exit, before the scratch folder goes.
bench_at_exit() { bench_exit_commands+=("$1"); }
bench_exit() {
  local command
  for command in "${bench_exit_commands[@]}"; do eval "$command" || true; done
  if [ "${BENCH_KEEP:-0}" = 1 ]; then
    echo "the run is kept in $out" >&2
  else
    rm -rf "$out"
  fi
}

# bench_binary <build> <target>: the path of a program in <build>/bin, built
# first when the tree does not have it yet.
bench_binary() {
  local bin="$1/bin/$2"
  if [ ! -x "$bin" ]; then
    cmake --build "$1" --target "$2" >/dev/null || { echo "$2 does not build" >&2; return 1; }
  fi
  echo "$bin"
}

# make_clip <output> <ffmpeg arguments...>: encodes the clip unless it exists,
# through a temporary name so an interrupted run never leaves half a file.
make_clip() {
  local out=$1; shift
  [ -s "$out" ] && return 0
  echo "generating $(basename "$out")"
  mkdir -p "$(dirname "$out")"
  local tmp
  tmp="$(dirname "$out")/.tmp.$(basename "$out")"
  ffmpeg -hide_banner -loglevel error -nostdin -y "$@" "$tmp" && mv -f "$tmp" "$out"
}

# make_pattern <output> <WxH> <fps> <seconds> <gop>: through make_clip, the
# H.264 test pattern alone as MP4, a key frame every <gop> frames and at no
# scene cut.
make_pattern() {
  make_clip "$1" -f lavfi -i "testsrc2=size=$2:rate=$3:duration=$4" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g "$5" -keyint_min "$5" -sc_threshold 0 \
    -movflags +faststart -f mp4
}

# make_movie <output> <WxH> <fps> <seconds> <gop> [<video filter>]: through
# make_clip, an H.264 test pattern (then the filter, if any) with a 440 Hz AAC
# tone, the shape of a camera clip.
make_movie() {
  local out=$1 size=$2 rate=$3 seconds=$4 gop=$5 filter=${6:+,$6}
  make_clip "$out" \
    -f lavfi -i "testsrc2=size=$size:rate=$rate:duration=$seconds$filter" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g "$gop" \
    -c:a aac -b:a 128k -ac 2 -movflags +faststart
}

# start_app <program> <work dir>: runs the program with its command console
# (ORX_COMMAND_STDIN=1) on the null sound device (paced like a sound card) or
# the one named in BENCH_SOUND_DEVICE, its settings in <work>/config (a movie
# plays only when asked, proxies only with BENCH_PROXIES=1), its log in
# <work>/log, its standard error in <work>/stderr.txt, through the command
# in BENCH_LAUNCHER if any (such as "taskset -c 0", which execs it so the
# process stays the program's). APP_PID: its process.
start_app() {
  local bin=$1 work=$2
  # The program goes too when the script stops early.
  if [ -z "${start_app_cleanup:-}" ]; then
    start_app_cleanup=1
    bench_at_exit 'kill "${APP_PID:-}" 2>/dev/null'
  fi
  mkdir -p "$work/config" "$work/log"
  # Proxies only where a benchmark asks for them (BENCH_PROXIES=1).
  printf '[General]\ntrackdesk.autoplay=0\ntrackdesk.proxies=%s\n' "${BENCH_PROXIES:-0}" \
    >"$work/config/settings.ini"
  coproc APP {
    ORX_COMMAND_STDIN=1 ORX_CONFIG_DIR="$work/config" ORX_LOG_DIR="$work/log" \
    ORX_WAVEOUT_DEVICE=${BENCH_SOUND_DEVICE:-null} QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
      exec ${BENCH_LAUNCHER:-} "$bin" 2>"$work/stderr.txt"
  }
}

# ask <command line>: the reply of the program started by start_app (without
# the "mh> " prefix); fails on an error reply or none within 30 s.
ask() {
  local line
  printf '%s\n' "$1" >&"${APP[1]}"
  while IFS= read -r -t 30 line <&"${APP[0]}"; do
    case "$line" in "mh> "*|"mh>") echo "${line#mh>}"; return 0 ;; "mh! "*) return 1 ;; esac
  done
  echo "no answer to '$1'" >&2
  return 1
}

# value <reply> <key>: the value of key=value in a tab-separated reply.
value() { tr '\t' '\n' <<<"$1" | sed -n "s/^ *$2=//p"; }

# elapsed_ms <command...>: the command's wall time in milliseconds (fails with
# it); its standard output goes to $ELAPSED_OUT (default: nowhere).
elapsed_ms() {
  local start
  start=$(date +%s%N)
  "$@" >"${ELAPSED_OUT:-/dev/null}" || return 1
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}

# pass_medians <passes> <command>...: runs the commands (functions or
# programs, without arguments) one after the other, <passes> times over, each
# timed by elapsed_ms, so that a change in the machine's load falls on all of
# them alike; prints the median wall time of each in milliseconds on one line.
# Fails, naming it, with the first command that fails.
pass_medians() {
  local passes=$1 i command ms
  shift
  local -A times=()
  for ((i = 0; i < passes; i++)); do
    for command in "$@"; do
      ms=$(elapsed_ms "$command") || { echo "$command failed" >&2; return 1; }
      times[$command]+="$ms"$'\n'
    done
  done
  for command in "$@"; do printf '%s ' "$(printf '%s' "${times[$command]}" | median)"; done
  echo
}

# median: the median of the numbers on stdin, one a line (0 for none).
median() { sort -n | awk '{ v[NR] = $1 } END { print NR == 0 ? 0 : (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# frame_count <movie>: the pictures of its first video stream, each decoded
# by ffprobe; packet_count <movie>: its packets, read without decoding.
frame_count() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of default=nw=1:nk=1 "$1"
}
packet_count() {
  ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets \
    -of default=nw=1:nk=1 "$1"
}

# ratio_verdict <ours> <baseline> <target>: "RATIO PASS" or "RATIO MISS", the
# ratio to two places and whether it is at most the target.
ratio_verdict() {
  awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { r = sprintf("%.2f", a / b); print r, (r <= t) ? "PASS" : "MISS" }'
}

# otio_clip <media> <rate> <first> <count> [<metadata>]: an OpenTimelineIO
# Clip.1 playing <count> units of the media from unit <first>, at <rate> units
# a second (frames on a video track, samples on an audio track), with the
# metadata given as a JSON object (default {}).
otio_time() { printf '{"OTIO_SCHEMA": "RationalTime.1", "rate": %s, "value": %s}' "$1" "$2"; }
otio_range() {
  printf '{"OTIO_SCHEMA": "TimeRange.1", "start_time": %s, "duration": %s}' \
    "$(otio_time "$1" "$2")" "$(otio_time "$1" "$3")"
}
otio_clip() {
  printf '{"OTIO_SCHEMA": "Clip.1", "name": "cut", "source_range": %s, "media_reference": {"OTIO_SCHEMA": "ExternalReference.1", "target_url": "%s", "available_range": null, "metadata": {}}, "metadata": %s}' \
    "$(otio_range "$2" "$3" "$4")" "$1" "${5:-{\}}"
}

# cpu_ticks <pid>: the processor time (user and system) the process has used
# so far, in clock ticks (getconf CLK_TCK a second).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# wait_idle <pid> [<seconds>]: waits until the process uses under 5 % of a
# core over half a second (its background work done), at most <seconds>
# (default 30); fails if it never does.
wait_idle() {
  local pid=$1 deadline=$((SECONDS + ${2:-30})) hz c0 c1
  hz=$(getconf CLK_TCK)
  while ((SECONDS < deadline)); do
    c0=$(cpu_ticks "$pid") || return 1
    sleep 0.5
    c1=$(cpu_ticks "$pid") || return 1
    (((c1 - c0) * 40 < hz)) && return 0
  done
  return 1
}
