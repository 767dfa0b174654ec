#!/bin/sh
# Checks every drawn PNG of the image tree with pngcheck: quiet output means
# every file is sound. Usage: check_pngs.sh <folder>
set -eu
folder="$1"
count=$(find "$folder" -name '*.png' | wc -l)
if [ "$count" -eq 0 ]; then
    echo "check_pngs.sh: no PNG files below $folder" >&2
    exit 1
fi
output=$(find "$folder" -name '*.png' -print0 | xargs -0 pngcheck -q 2>&1) || true
if [ -n "$output" ]; then
    printf '%s\n' "$output"
    exit 1
fi
echo "$count PNG files checked"
