#!/usr/bin/env bash
# Image benchmarks against their peers, side by side in one run.
#   bench/images/run.sh [BUILD_DIR] [RUNS]
# Needs image_tool built (cmake --build BUILD_DIR --target image_tool), vipsthumbnail
# (libvips-tools) and ImageMagick 6 (imagemagick). Prints medians and the ratios.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
runs=${2:-5}
tool=$build/bin/image_tool
corpus=${TANDREL_CORPUS:-/work/shared/corpus}
magick=$(command -v convert-im6.q16 || command -v convert-im6 || echo /usr/bin/convert)
[ -x "$tool" ] || { echo "build image_tool first: $tool" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$corpus/volna-5120x2880.jpg" "$work/volna.jpg"
photo=$work/volna.jpg

. "$here/timing.sh"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# The command host, when built, runs the same shrink the way the file manager asks for it.
host=$build/bin/tandrel
export TDL_HOME=$work/home

echo "== shrink volna-5120x2880.jpg to 50% (JPEG q90), median of $runs runs"
: >"$work/ours" ; : >"$work/thumb" ; : >"$work/im" ; : >"$work/host"
for ((i = 0; i < runs; i++)); do
  rm -f "$work/volna 50%.jpg" "$work/thumb.jpg" "$work/im.jpg"
  measure "$work/ours" "$tool" resize 50 "$photo"
  measure "$work/thumb" vipsthumbnail -s 2560 -o "$work/thumb.jpg[Q=90]" "$photo"
  if [ -x "$host" ]; then
    rm -f "$work/volna 50%.jpg"
    measure "$work/host" "$host" run imageAction:4011 "$photo"
  fi
  if ((i < 3)); then measure "$work/im" "$magick" "$photo" -resize 50% -quality 90 "$work/im.jpg"; fi
done
ours_t=$(col "$work/ours" 1); thumb_t=$(col "$work/thumb" 1); im_t=$(col "$work/im" 1)
ours_m=$(col "$work/ours" 2); thumb_m=$(col "$work/thumb" 2)
echo "tandrel        ${ours_t} s  ${ours_m} kB  $(vipsheader -f width "$work/volna 50%.jpg")x$(vipsheader -f height "$work/volna 50%.jpg")"
if [ -s "$work/host" ]; then
  echo "tandrel run    $(col "$work/host" 1) s  $(col "$work/host" 2) kB   (the command host: $(ratio "$(col "$work/host" 1)" "$thumb_t")x time, $(ratio "$(col "$work/host" 2)" "$thumb_m")x memory of vipsthumbnail)"
fi
echo "vipsthumbnail  ${thumb_t} s  ${thumb_m} kB"
echo "ImageMagick    ${im_t} s"
echo "time vs vipsthumbnail:   $(ratio "$ours_t" "$thumb_t")x   (goal <= 1.15)"
echo "time vs ImageMagick:     $(ratio "$ours_t" "$im_t")x   (goal <= 0.5)"
echo "memory vs vipsthumbnail: $(ratio "$ours_m" "$thumb_m")x   (goal <= 1.2)"

echo
echo "== convert volna-5120x2880.jpg (median of 3 runs each)"
: >"$work/jpg"
for ((i = 0; i < 3; i++)); do rm -f "$work/volna 2.jpg"; measure "$work/jpg" "$tool" convert jpg "$photo"; done
jpg_size=$(stat -c %s "$work/volna 2.jpg")
jpg_psnr=$("$tool" psnr "$photo" "$work/volna 2.jpg")
echo "JPG   $(col "$work/jpg" 1) s  $jpg_size bytes  PSNR $jpg_psnr dB"
for format in heic avif; do
  : >"$work/$format"
  for ((i = 0; i < 3; i++)); do rm -f "$work/volna.$format"; measure "$work/$format" "$tool" convert "$format" "$photo"; done
  size=$(stat -c %s "$work/volna.$format")
  psnr=$("$tool" psnr "$photo" "$work/volna.$format")
  echo "${format^^}  $(col "$work/$format" 1) s  $size bytes ($(ratio "$size" "$jpg_size")x JPG)  PSNR $psnr dB ($(awk -v a="$psnr" -v b="$jpg_psnr" 'BEGIN { printf "%+.2f", a - b }') dB)  cpu $(col "$work/$format" 3) s  peak $(col "$work/$format" 2) kB   (goals: <= 4 s, <= 1x size, >= -1 dB)"
done

echo
echo "== batch: 100 photos, longer side to 1024 (JPEG q90), median of 3 runs"
mkdir "$work/batch"
sources=("$corpus"/batch/*.jpg)
for ((i = 0; i < 100; i++)); do
  src=${sources[i % ${#sources[@]}]}
  cp "$src" "$work/batch/$(printf '%03d' "$i") $(basename "$src")"
done
files=("$work"/batch/*.jpg)
: >"$work/bours" ; : >"$work/bthumb"
for ((i = 0; i < 3; i++)); do
  rm -rf "$work/tn" && mkdir "$work/tn"
  find "$work/batch" -name '* 1024.jpg' -delete
  measure "$work/bours" "$tool" maxside 1024 "${files[@]}"
  measure "$work/bthumb" vipsthumbnail -s 1024 -o "$work/tn/%s.jpg[Q=90]" "${files[@]}"
done
echo "tandrel        $(col "$work/bours" 1) s  $(col "$work/bours" 2) kB  ($(find "$work/batch" -name '* 1024.jpg' | wc -l) files)"
echo "vipsthumbnail  $(col "$work/bthumb" 1) s  $(col "$work/bthumb" 2) kB  ($(ls "$work/tn" | wc -l) files)"
echo "time vs vipsthumbnail:   $(ratio "$(col "$work/bours" 1)" "$(col "$work/bthumb" 1)")x   (goal <= 1.2)"
