#!/usr/bin/env bash
# What a generated resource table costs the build: compile time of rc's output for a worst-case
# description (a 640 x 864 atlas and 73 pictures of 88 x 88, all of random 8-bit pixels, which
# no run of plain characters shortens), against a source holding only the res.h include and
# against the same bytes written as a braced list of integers, compiled the same way.
#   tools/rc/compile_cost.sh BUILD_DIR [COMPILER]     (BUILD_DIR must hold bin/rc)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:?usage: compile_cost.sh BUILD_DIR [COMPILER]}
cxx=${2:-g++}
rc="$build/bin/rc"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

byte() { printf "\\$(printf '%03o' "$1")"; }
le32() { byte $(($1 & 255)); byte $((($1 >> 8) & 255)); byte $((($1 >> 16) & 255)); byte $((($1 >> 24) & 255)); }
for ((i = 0; i < 256; i++)); do byte $i; byte $i; byte $i; byte 0; done >"$work/grey.pal"
# An uncompressed 8-bit BMP of random pixels (width a multiple of 4, so rows need no padding).
picture() {
    local w=$1 h=$2 out=$3 pixels=$(($1 * $2)) offset=$((14 + 40 + 1024))
    {
        printf 'BM'; le32 $((offset + pixels)); le32 0; le32 $offset
        le32 40; le32 "$w"; le32 "$h"; byte 1; byte 0; byte 8; byte 0; le32 0; le32 $pixels
        le32 2835; le32 2835; le32 0; le32 0
        cat "$work/grey.pal"
        head -c $pixels /dev/urandom
    } >"$out"
}

picture 640 864 "$work/all.bmp"
echo 'ALL BITMAP "all.bmp"' >"$work/prog.rc"
for ((i = 1; i <= 73; i++)); do
    picture 88 88 "$work/p$i.bmp"
    echo "$i BITMAP \"p$i.bmp\"" >>"$work/prog.rc"
done
"$rc" "$work/prog.rc" -o "$work/table.cpp"

echo '#include "res/res.h"' >"$work/empty.cpp"
{
    echo '#include "res/res.h"'
    for f in "$work"/*.bmp; do
        echo "extern const unsigned char $(basename "$f" .bmp)_data[] = {"
        tail -c +15 "$f" | od -An -v -tu1 -w16 | sed 's/^ *//; s/  */,/g; s/$/,/'
        echo '};'
    done
} >"$work/braced.cpp"

seconds() {
    local start end
    start=$(date +%s.%N)
    "$cxx" -std=c++20 -O2 -g -c -I"$root/platform/res/include" "$1" -o "$work/out.o"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
bytes=$(($(stat -c %s "$work"/all.bmp) + 73 * $(stat -c %s "$work"/p1.bmp) - 74 * 14))
empty=$(seconds "$work/empty.cpp")
table=$(seconds "$work/table.cpp")
braced=$(seconds "$work/braced.cpp")
printf 'resource bytes %d, compiler %s\n' "$bytes" "$cxx"
printf 'include only   %6.2f s\n' "$empty"
printf 'rc table       %6.2f s  (%.2f s over the include)\n' "$table" "$(echo "$table - $empty" | bc -l)"
printf 'braced list    %6.2f s  (%.2f s over the include)\n' "$braced" "$(echo "$braced - $empty" | bc -l)"
printf 'rc table / braced list, over the include: %.2f\n' "$(echo "($table - $empty) / ($braced - $empty)" | bc -l)"
