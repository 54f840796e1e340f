#!/usr/bin/env bash
# Regenerates the three demo recordings served under /videos/ by duvazuda-site.
# Each is a short, silent H.264 MP4 (about 4 seconds, 640x360, well under 300 KB)
# drawn from ffmpeg's built-in sources with the project's name written on it.
# Needs ffmpeg with libx264 and drawtext (Debian: apt-get install ffmpeg fonts-dejavu-core).
set -euo pipefail

cd "$(dirname "$0")"

font=${DUVAZUDA_VIDEO_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}
if [[ ! -r "$font" ]]; then
  echo "Font not found: $font (set DUVAZUDA_VIDEO_FONT)" >&2
  exit 1
fi

size=640x360
rate=24
seconds=4

# make <output> <lavfi source> <title> <subtitle>
make() {
  local output=$1 source=$2 title=$3 subtitle=$4
  local text="drawbox=x=0:y=ih-110:w=iw:h=110:color=black@0.55:t=fill,"
  text+="drawtext=fontfile=${font}:text='${title}':fontcolor=white:fontsize=44:x=(w-text_w)/2:y=h-100,"
  text+="drawtext=fontfile=${font}:text='${subtitle}':fontcolor=white@0.85:fontsize=20:x=(w-text_w)/2:y=h-42"
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "${source}" \
    -vf "${text},format=yuv420p" \
    -t "${seconds}" -an \
    -c:v libx264 -profile:v main -preset veryslow -crf 30 -threads 1 \
    -movflags +faststart -map_metadata -1 -fflags +bitexact -flags:v +bitexact \
    "${output}"
  printf '%s: %s bytes\n' "$output" "$(stat -c %s "$output")"
}

make Tessera.mp4 \
  "testsrc2=size=${size}:rate=${rate}" \
  "Tessera" "Tiling the week, one block at a time"

make MarlowBySolveyVid.mp4 \
  "gradients=size=${size}:rate=${rate}:speed=0.08:c0=0x1d3557:c1=0xe76f51:c2=0x2a9d8f:c3=0xf4a261:seed=7" \
  "Marlow Ledger" "Household money, calmly kept"

make Kest_beacon.mp4 \
  "mandelbrot=size=${size}:rate=${rate}:maxiter=256:start_scale=2.5:end_scale=0.6" \
  "Kest Beacon" "Find your way back to the trailhead"
