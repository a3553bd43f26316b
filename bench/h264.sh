#!/usr/bin/env bash
# H.264 recording into MP4, measured:
#  1. CPU per frame of a live 1280 x 720, 30 fps recording by the capture engine, against
#     ffmpeg with libx264 at the same preset, tuning and rate factor encoding the same picture
#     (made by gst-launch-1.0 with the same display branch, piped to ffmpeg). Target <= 1.1.
#  2. Bytes per minute of 1920 x 1080, 30 fps H.264 MP4 against the MJPEG AVI of the same
#     frames, both through the engine's own encoder chains. Target <= 1/8.
#  3. SSIM of the decoded H.264 frames against the frames that went in (ffmpeg's ssim filter).
#     Target >= 0.95.
#   bench/h264.sh [build-folder] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
bench=$build/bin/h264_bench
[ -x "$bench" ] || { echo "build h264_bench first ($bench missing)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fps=30
# What the engine gives x264enc for MP4 (EncoderChain): superfast, zerolatency, rate factor 23,
# a key frame at least every 2 s.
preset=superfast
crf=23
gop=$((2 * fps))

cpu_of() { awk '{ printf "%.3f", $1 + $2 }' "$1"; }
frames_in() {
  ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets \
    -of csv=p=0 "$1"
}
picture() { # <width> <height> <frames>
  echo videotestsrc pattern=smpte75 horizontal-speed=4 num-buffers=$3 \
    ! video/x-raw,format=I420,width=$1,height=$2,framerate=$fps/1,pixel-aspect-ratio=1/1 \
    ! textoverlay 'text="Kavori Test Camera"' 'font-desc="Sans 18"' shaded-background=true \
      valignment=top halignment=left
}

# ---- 1. CPU per frame at 720p30 ----
mkdir "$work/engine"
/usr/bin/time -f "%U %S" -o "$work/engine.time" \
  "$bench" record "$seconds" "$work/engine/" 1280 720 mp4 > "$work/engine.out"
engine_file=$(sed -n 's/^file //p' "$work/engine.out")
engine_frames=$(frames_in "$engine_file")
frames=$((seconds * fps))
# The reference makes the same live picture (the camera's two text lines, its name and a
# frame counter, as a timeoverlay redrawn every frame) and display branch in gst-launch-1.0 and
# hands the frames to ffmpeg through a pipe; both processes are counted.
cat > "$work/reference.sh" <<'REFERENCE'
frames=$1 fps=$2 preset=$3 crf=$4 gop=$5 out=$6
gst-launch-1.0 -q \
  videotestsrc is-live=true pattern=smpte75 horizontal-speed=4 num-buffers=$frames \
  ! video/x-raw,format=I420,width=1280,height=720,framerate=$fps/1,pixel-aspect-ratio=1/1 \
  ! timeoverlay font-desc="Sans 18" shaded-background=true valignment=top halignment=left \
    $'text="Kavori Test Camera\nframe"' ! tee name=t \
  t. ! queue leaky=downstream max-size-buffers=1 max-size-bytes=0 max-size-time=0 \
     ! videoscale ! video/x-raw,width=382,height=214,pixel-aspect-ratio=1/1 \
     ! videoconvert ! video/x-raw,format=BGRx \
     ! appsink max-buffers=1 drop=true sync=false enable-last-sample=false qos=false wait-on-eos=false \
  t. ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=2000000000 ! fdsink fd=1 \
  | ffmpeg -v error -f rawvideo -pix_fmt yuv420p -s 1280x720 -r "$fps" -i - \
      -c:v libx264 -preset "$preset" -tune zerolatency -crf "$crf" -g "$gop" \
      -movflags +frag_keyframe+empty_moov -y "$out"
REFERENCE
/usr/bin/time -f "%U %S" -o "$work/ffmpeg.time" \
  bash "$work/reference.sh" "$frames" "$fps" "$preset" "$crf" "$gop" "$work/ffmpeg.mp4"
ffmpeg_frames=$(frames_in "$work/ffmpeg.mp4")
engine_cpu=$(cpu_of "$work/engine.time")
ffmpeg_cpu=$(cpu_of "$work/ffmpeg.time")
awk -v ec="$engine_cpu" -v ef="$engine_frames" -v fc="$ffmpeg_cpu" -v ff="$ffmpeg_frames" \
    -v p="$preset" -v c="$crf" 'BEGIN {
  eper = ec / ef * 1000; fper = fc / ff * 1000
  printf "720p30 H.264 (%s, crf %d, zerolatency)\n", p, c
  printf "  capture engine:            %6.2f CPU s for %d frames: %.2f ms CPU per frame\n", ec, ef, eper
  printf "  gst-launch-1.0 | ffmpeg:   %6.2f CPU s for %d frames: %.2f ms CPU per frame\n", fc, ff, fper
  r = eper / fper
  printf "  ratio engine / ffmpeg: %.3f (target <= 1.1) %s\n", r, (r <= 1.1 ? "met" : "MISSED")
}'

# ---- 2. and 3. Size and picture at 1080p30 ----
big=$((10 * fps))
"$bench" encode $big 1920 1080 mp4 "$work/big.mp4" > "$work/mp4.out"
"$bench" encode $big 1920 1080 mjpeg "$work/big.avi" > "$work/avi.out"
mp4_bytes=$(sed -n 's/^bytes //p' "$work/mp4.out")
avi_bytes=$(sed -n 's/^bytes //p' "$work/avi.out")
# The frames that went in, made again (videotestsrc is the same frame by frame), against what
# the MP4 decodes to.
# shellcheck disable=SC2046
ssim=$(gst-launch-1.0 -q $(picture 1920 1080 $big) ! y4menc ! fdsink fd=1 \
  | ffmpeg -v info -i "$work/big.mp4" -f yuv4mpegpipe -i - \
      -lavfi "[0:v]settb=AVTB,setpts=PTS-STARTPTS[a];[1:v]settb=AVTB,setpts=PTS-STARTPTS[b];[a][b]ssim" -f null - 2>&1 \
  | sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p' | tail -1)
awk -v m="$mp4_bytes" -v a="$avi_bytes" -v n="$big" -v f="$fps" -v s="$ssim" 'BEGIN {
  perMin = 60 * f / n
  printf "1080p30 bytes per minute\n"
  printf "  H.264 MP4:  %8.1f MB\n", m * perMin / 1e6
  printf "  MJPEG AVI:  %8.1f MB\n", a * perMin / 1e6
  r = m / a
  printf "  ratio H.264 / MJPEG: 1/%.1f (target <= 1/8) %s\n", 1 / r, (r <= 1 / 8 ? "met" : "MISSED")
  printf "  SSIM of the H.264 frames against the source: %.4f (target >= 0.95) %s\n", s, (s >= 0.95 ? "met" : "MISSED")
}'
