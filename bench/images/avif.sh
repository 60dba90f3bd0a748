#!/usr/bin/env bash
# AVIF against its peers: Tandrel's conversion beside heif-enc with the same encoder and settings,
# and the SVT-AV1 encoder beside aom, each file's size and its PSNR and SSIM against the photo.
#   bench/images/avif.sh [TANDREL] [RUNS]
# TANDREL is the command (build/bin/tandrel, or the installed /usr/bin/tandrel, the default). Needs
# heif-enc (libheif-examples), the libheif AV1 encoder plugins (libheif-plugin-aomenc,
# libheif-plugin-svtenc), vips (libvips-tools) and ImageMagick 7's `magick compare` for PSNR and
# SSIM, and GNU time (/usr/bin/time). Runs on Debian 13 and later, whose libheif loads its
# encoders as plugins.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tandrel=${1:-/usr/bin/tandrel}
runs=${2:-3}
corpus=${TANDREL_CORPUS:-/work/shared/corpus}
[ -x "$tandrel" ] || { echo "no tandrel command at $tandrel" >&2; exit 2; }
export TDL_HOME=$(mktemp -d)
# The settings heif_encode.cpp gives each encoder.
threads=$(nproc); [ "$threads" -le 16 ] || threads=16
declare -A settings=(
  [aom]="-q 87 -p speed=9 -p threads=$threads"
  [svt]="$(sed -n 's/^constexpr int svtQuality = \([0-9]*\);/-q \1/p' "$here/../../images/heif_encode.cpp") -p speed=$(sed -n 's/^constexpr int svtSpeed = \([0-9]*\);/\1/p' "$here/../../images/heif_encode.cpp") -p threads=$threads"
)

work=$(mktemp -d)
trap 'rm -rf "$work" "$TDL_HOME"' EXIT
cp "$corpus/volna-5120x2880.jpg" "$work/volna.jpg"
photo=$work/volna.jpg
vips extract_area "$photo" "$work/middle.png" 1920 1080 1280 720

. "$here/timing.sh"
# ImageMagick takes minutes over a whole 15-megapixel photo: the measures are of its middle
# 1280x720. SSIM is printed as ImageMagick 7 prints it, as 1 - SSIM on its 16-bit scale.
compared() {  # metric, picture: the picture against the photo
  vips extract_area "$2" "$work/decoded.png" 1920 1080 1280 720
  magick compare -metric "$1" "$work/middle.png" "$work/decoded.png" null: 2>&1 | sed 's/ .*//'
}
report() {  # label, times file, output file
  printf '%-22s %6s s  cpu %6s s  %9s bytes (%sx JPG)  PSNR %s dB  SSIM %s\n' "$1" "$(col "$2" 1)" "$(col "$2" 3)" \
    "$(stat -c %s "$3")" "$(ratio "$(stat -c %s "$3")" "$jpg_size")" "$(compared PSNR "$3")" "$(compared SSIM "$3")"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; libheif $(pkg-config --modversion libheif 2>/dev/null || echo '?')"
echo "== volna-5120x2880.jpg, median of $runs runs"
: >"$work/jpg"
vips copy "$photo" "$work/photo.png"
for ((i = 0; i < runs; i++)); do rm -f "$work/photo.jpg"; measure "$work/jpg" "$tandrel" run '图片/转为 JPG' "$work/photo.png"; done
jpg_size=$(stat -c %s "$work/photo.jpg")
report "tandrel JPEG q90" "$work/jpg" "$work/photo.jpg"

: >"$work/ours"
for ((i = 0; i < runs; i++)); do rm -f "$work/volna.avif"; measure "$work/ours" "$tandrel" run '图片/转为 AVIF' "$photo"; done
report "tandrel AVIF" "$work/ours" "$work/volna.avif"
for encoder in svt aom; do
  : >"$work/$encoder"
  # shellcheck disable=SC2086
  for ((i = 0; i < runs; i++)); do measure "$work/$encoder" heif-enc -e "$encoder" ${settings[$encoder]} -o "$work/$encoder.avif" "$photo"; done
  report "heif-enc -e $encoder" "$work/$encoder" "$work/$encoder.avif"
done
# Tandrel takes SVT-AV1 from its version 4 on and aom before it (images/heif_encode.h).
svt_major=$(heif-enc --list-encoders 2>/dev/null | sed -n 's/.*SVT-AV1 encoder v\([0-9]*\).*/\1/p' | head -n 1)
ours_encoder=aom
[ "${svt_major:-0}" -lt 4 ] || ours_encoder=svt
echo "tandrel vs heif-enc -e $ours_encoder (the encoder tandrel takes): $(ratio "$(col "$work/ours" 1)" "$(col "$work/$ours_encoder" 1)")x time   (goal <= 1.05)"
echo "svt vs aom: $(ratio "$(col "$work/svt" 1)" "$(col "$work/aom" 1)")x time, $(ratio "$(stat -c %s "$work/svt.avif")" "$(stat -c %s "$work/aom.avif")")x size"
