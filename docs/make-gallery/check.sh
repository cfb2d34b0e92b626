#!/usr/bin/env bash
# Writes the gallery afresh into WORK and compares it with the checkout's
# docs/gallery.md and docs/gallery/: the same page, no picture more or
# less, and each picture the same to the eye (ImageMagick's compare, a peak
# signal-to-noise ratio of 35 dB at least, so that another JPEG encoder's
# rounding passes while a changed operation does not).
#   check.sh PYTHON LISTING TOOL SOURCE_DIR WORK
set -euo pipefail
python=$1 listing=$2 tool=$3 source=$4 work=$5
rm -rf "$work"
"$python" "$source/docs/make-gallery/make-gallery.py" "$listing" "$tool" "$source" "$work"
stale() { echo "check.sh: $*; scripts/gallery writes it afresh" >&2; exit 1; }
diff -u "$source/docs/gallery.md" "$work/gallery.md" >&2 || stale "docs/gallery.md is out of date"
diff <(cd "$source/docs/gallery" && ls) <(cd "$work/gallery" && ls) >&2 || stale "docs/gallery/ holds other pictures"
for picture in "$work"/gallery/*; do
  name=$(basename "$picture")
  psnr=$(compare -metric PSNR "$source/docs/gallery/$name" "$picture" null: 2>&1) || true
  case "$psnr" in
    inf|1.#INF) ;;
    *) awk -v p="$psnr" 'BEGIN { exit !(p + 0 >= 35) }' || stale "docs/gallery/$name differs (PSNR $psnr dB)" ;;
  esac
done
