#!/usr/bin/env bash
# CPU per frame of a live 720p30 MJPEG recording, in paired rounds (the machine's other load
# falls on both sides of a pair alike), each figure the median of the rounds' ratios:
#   1. the capture engine (picture shown) against gst-launch-1.0 running the same GStreamer
#      elements; target at most 1.05;
#   2. the capture engine with the picture out of sight (the window minimized) against the
#      ffmpeg command line recording the same picture at the same size, rate and JPEG quality
#      to an MJPEG AVI in real time (-re), with no preview; target at most 1.0. As the engine
#      keeps the camera's JPEG pictures where this ffmpeg encodes, the like-for-like figure
#      is printed beside it: ffmpeg storing the camera's own pictures (-c:v copy, -re) as
#      the engine does.
# Also frames written against frames expected.
#   bench/capture_cpu.sh [build-folder] [seconds] [rounds]
# The simulated camera at 1280 x 720 sends Motion-JPEG at 30 fps (as a USB 2 webcam does: its
# raw frames reach 10 fps at that size): a loop of 30 stored JPEG pictures of a moving colour
# bar picture with its name drawn in. The engine stores them as they come and decodes them
# only for the picture on screen; gst-launch-1.0 does the same with the same pictures.
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
rounds=${3:-3}
bench=$build/bin/capture_bench
[ -x "$bench" ] || { echo "build capture_bench first ($bench missing)"; exit 1; }
command -v ffmpeg > /dev/null || { echo "ffmpeg missing (scripts/install-deps)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fps=30
frames_expected=$((seconds * fps))
caps="format=I420,width=1280,height=720,framerate=$fps/1,pixel-aspect-ratio=1/1"

# CPU seconds (user + system) of a command, from GNU time, less its start and end (what the
# same command takes for one frame, measured once).
cpu_of() { awk -v base="${2:-0}" '{ printf "%.3f", $1 + $2 - base }' "$1"; }
frames_in() {
  ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets \
    -of csv=p=0 "$1"
}
bytes_per_frame() { awk -v b="$(stat -c %s "$1")" -v f="$2" 'BEGIN { printf "%.0f", b / f }'; }

# One engine recording; prints "<cpu seconds> <frames> <frames expected> <bytes per frame>".
# The CPU is the engine process's own from the recording's start to its file finished (the
# bench previews a moment first, while the simulated camera makes its stored pictures), less
# what a recording of a few frames takes (its start and end), as for the tools below.
engine_run() {
  local out=$work/engine$1
  mkdir -p "$out"
  "$bench" record "${3:-$seconds}" "$out/" ${2:-} > "$out.out"
  local file recorded frames
  file=$(sed -n 's/^file //p' "$out.out")
  grep -q '^untouched 1' "$out.out" \
    || echo "  (the engine decoded and encoded the frames again)" >&2
  recorded=$(sed -n 's/^recorded //p' "$out.out")
  frames=$(frames_in "$file")
  echo "$(awk -v base="${engine_base:-0}" '/^cpu / { printf "%.3f", $2 - base }' "$out.out")" \
    "$frames" \
    "$(awk -v s="$recorded" -v f=$fps 'BEGIN { printf "%d", s * f + 0.5 }')" \
    "$(bytes_per_frame "$file" "$frames")"
  rm -rf "$out"
}

# The camera's pictures, made as the simulated camera makes them.
gst-launch-1.0 -q videotestsrc pattern=smpte75 horizontal-speed=8 num-buffers=$fps \
  ! video/x-raw,$caps \
  ! textoverlay text="Kavori Test Camera  MJPEG" font-desc="Sans 24" valignment=top \
    halignment=left shaded-background=true \
  ! jpegenc quality=85 ! multifilesink location="$work/camera%02d.jpg"
# As many of them in turn as a run records, in an AVI file that gst-launch-1.0 plays at the
# frame rate.
gst-launch-1.0 -q multifilesrc location="$work/camera%02d.jpg" loop=true stop-index=$((fps - 1)) \
    num-buffers=$frames_expected \
    caps="image/jpeg,width=1280,height=720,framerate=$fps/1,pixel-aspect-ratio=1/1" \
  ! jpegparse ! avimux ! filesink location="$work/camera.avi"
gst-launch-1.0 -q multifilesrc location="$work/camera00.jpg" num-buffers=1 \
    caps="image/jpeg,width=1280,height=720,framerate=$fps/1,pixel-aspect-ratio=1/1" \
  ! jpegparse ! avimux ! filesink location="$work/camera1.avi"

# The engine's elements by hand: the same pictures at the frame rate, tee, display
# branch (leaky queue of two, JPEG decoder, leaky queue of one, scaled down, BGRx, appsink:
# under load both drop what the picture cannot keep up with, as the engine's do), file
# branch (queue, avimux, filesink): the frames stored as they come.
launch_run() {
  /usr/bin/time -f "%U %S" -o "$work/launch.time" gst-launch-1.0 -q \
    filesrc location="$work/${1:-camera}.avi" ! avidemux name=d d.video_0 ! queue ! jpegparse \
    ! clocksync ! tee name=t \
    t. ! queue leaky=downstream max-size-buffers=2 max-size-bytes=0 max-size-time=0 \
       ! jpegdec ! videoconvert \
       ! queue leaky=downstream max-size-buffers=1 max-size-bytes=0 max-size-time=0 \
       ! videoscale ! video/x-raw,width=382,height=214,pixel-aspect-ratio=1/1 \
       ! videoconvert ! video/x-raw,format=BGRx \
       ! appsink max-buffers=1 drop=true sync=false enable-last-sample=false qos=false \
         wait-on-eos=false \
    t. ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=2000000000 \
       ! avimux ! filesink location="$work/launch.avi" buffer-mode=2 \
    > /dev/null
  local frames
  frames=$(frames_in "$work/launch.avi")
  echo "$(cpu_of "$work/launch.time" "${launch_base:-0}") $frames $frames_expected" \
    "$(bytes_per_frame "$work/launch.avi" "$frames")"
  rm -f "$work/launch.avi"
}

# The same moving picture with its text, a second of it made once as raw I420 frames that
# ffmpeg reads in a loop at the frame rate (-re) and encodes to MJPEG at -q:v 2, which on
# these frames writes about as many bytes per frame as jpegenc's quality 85 (the bytes per
# frame are printed for both).
gst-launch-1.0 -q videotestsrc pattern=smpte75 horizontal-speed=8 num-buffers=$fps \
  ! video/x-raw,$caps \
  ! textoverlay text="Kavori Test Camera  MJPEG" font-desc="Sans 24" valignment=top \
    halignment=left shaded-background=true ! filesink location="$work/picture.yuv"
ffmpeg_run() {
  /usr/bin/time -f "%U %S" -o "$work/ffmpeg.time" ffmpeg -nostdin -v error -y -re \
    -stream_loop -1 -f rawvideo -pix_fmt yuv420p -video_size 1280x720 -framerate $fps \
    -i "$work/picture.yuv" -frames:v "${1:-$frames_expected}" -an -c:v mjpeg -q:v 2 \
    "$work/ffmpeg.avi"
  local frames
  frames=$(frames_in "$work/ffmpeg.avi")
  echo "$(cpu_of "$work/ffmpeg.time" "${ffmpeg_base:-0}") $frames $frames_expected" \
    "$(bytes_per_frame "$work/ffmpeg.avi" "$frames")"
  rm -f "$work/ffmpeg.avi"
}

# ffmpeg storing the camera's own JPEG pictures as they come, at the frame rate, as the
# engine does with the picture hidden.
ffmpeg_copy_run() {
  /usr/bin/time -f "%U %S" -o "$work/ffmpeg.time" ffmpeg -nostdin -v error -y -re \
    -i "$work/${1:-camera}.avi" -an -c:v copy "$work/ffmpeg-copy.avi"
  local frames
  frames=$(frames_in "$work/ffmpeg-copy.avi")
  echo "$(cpu_of "$work/ffmpeg.time" "${copy_base:-0}") $frames $frames_expected" \
    "$(bytes_per_frame "$work/ffmpeg-copy.avi" "$frames")"
  rm -f "$work/ffmpeg-copy.avi"
}

engine_base=$(engine_run base "" 0.2 | awk '{ print $1 }')
launch_base=$(launch_run camera1 | awk '{ print $1 }')
ffmpeg_base=$(ffmpeg_run 1 | awk '{ print $1 }')
copy_base=$(ffmpeg_copy_run camera1 | awk '{ print $1 }')
echo "a run of a few frames, left out (start and end): engine $engine_base, gst-launch-1.0 $launch_base," \
  "ffmpeg $ffmpeg_base, ffmpeg copying $copy_base CPU s"

# "<cpu> <frames> <expected> <bytes>" -> milliseconds of CPU per frame written.
per_frame() { awk '{ printf "%.3f", $1 / $2 * 1000 }' <<< "$1"; }
line() {
  awk -v name="$1" '{ printf "  %-34s %6.2f CPU s for %4d frames (%4d expected), %6.0f bytes per frame: %.2f ms CPU per frame\n", name, $1, $2, $3, $4, $1 / $2 * 1000 }' <<< "$2"
}

shown_ratios=()
hidden_ratios=()
copy_ratios=()
for round in $(seq 1 "$rounds"); do
  echo "round $round of $rounds, $seconds s each:"
  engine=$(engine_run shown)
  launch=$(launch_run)
  hidden=$(engine_run hidden hidden)
  ff=$(ffmpeg_run)
  copy=$(ffmpeg_copy_run)
  line "capture engine, picture shown" "$engine"
  line "gst-launch-1.0, same elements" "$launch"
  line "capture engine, picture hidden" "$hidden"
  line "ffmpeg -re, no preview" "$ff"
  line "ffmpeg -re -c:v copy, no preview" "$copy"
  shown_ratios+=("$(awk -v a="$(per_frame "$engine")" -v b="$(per_frame "$launch")" 'BEGIN { printf "%.3f", a / b }')")
  hidden_ratios+=("$(awk -v a="$(per_frame "$hidden")" -v b="$(per_frame "$ff")" 'BEGIN { printf "%.3f", a / b }')")
  copy_ratios+=("$(awk -v a="$(per_frame "$hidden")" -v b="$(per_frame "$copy")" 'BEGIN { printf "%.3f", a / b }')")
  echo "  ratios: engine / gst-launch ${shown_ratios[-1]}, engine hidden / ffmpeg ${hidden_ratios[-1]}," \
    "engine hidden / ffmpeg copying ${copy_ratios[-1]}"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
verdict() {
  awk -v what="$1" -v r="$2" -v t="$3" -v all="$4" 'BEGIN {
    printf "%-58s %9.2f %-3s target %-10s %s  (rounds: %s)\n", what, r, "x", "<= " t, r <= t ? "met" : "MISSED", all
  }'
}
verdict "capture engine / gst-launch-1.0, CPU per frame" "$(median "${shown_ratios[@]}")" 1.05 \
  "${shown_ratios[*]}"
verdict "engine, picture hidden / ffmpeg, CPU per frame" "$(median "${hidden_ratios[@]}")" 1.0 \
  "${hidden_ratios[*]}"
verdict "engine, picture hidden / ffmpeg copying the camera's JPEGs" \
  "$(median "${copy_ratios[@]}")" 1.0 "${copy_ratios[*]}"
