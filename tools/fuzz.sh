#!/usr/bin/env bash
# Fuzzes the BMP decoder with libFuzzer on every core for SECONDS (default 60).
#   tools/fuzz.sh [SECONDS]
# Builds build-fuzz/ (clang, STARFALL_FUZZ), seeds the working corpus build-fuzz/bmp-corpus/ from
# the test corpus and the programs' art, runs one job per core, and prints the executions and
# what was found. Exits 1 when something was found (inputs in build-fuzz/findings/, logs in
# build-fuzz/logs/), 2 on a usage error.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

seconds=${1:-60}
if [[ $# -gt 1 || ! "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: tools/fuzz.sh [SECONDS]" >&2
    exit 2
fi
jobs=$(nproc 2>/dev/null || echo 2)
build=$root/build-fuzz

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DSTARFALL_FUZZ=ON -DSTARFALL_BENCH=OFF -DSTARFALL_WERROR=ON \
    >/dev/null
cmake --build "$build" --target bmp_fuzz -j "$jobs"

# The corpus folder is the one the build was configured with.
testdata=$(sed -n 's/^STARFALL_TESTDATA_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
corpus=$build/bmp-corpus
findings=$build/findings
logs=$build/logs
mkdir -p "$corpus"
rm -rf "$findings" "$logs"
mkdir -p "$findings" "$logs"

# Seeds keep their folder in their name: the same file name comes from more than one folder.
seeded=0
for dir in "$testdata/bmpsuite/g" "$testdata/bmpsuite/b" glimmer/art skiff/art reel/art; do
    if [[ ! -d "$dir" ]]; then
        echo "fuzz: $dir not found, not seeded from it"
        continue
    fi
    tag=$(basename "$(dirname "$dir")")-$(basename "$dir")
    for file in "$dir"/*; do
        [[ -f "$file" ]] || continue
        cp -- "$file" "$corpus/seed-$tag-$(basename "$file")"
        seeded=$((seeded + 1))
    done
done
echo "fuzz: $seeded seeds, $(find "$corpus" -type f | wc -l) inputs in $corpus"
echo "fuzz: $jobs jobs for $seconds s"

# libFuzzer writes each job's log (fuzz-N.log) into the folder it runs in.
status=0
(cd "$logs" && "$build/tests/bmp_fuzz" -jobs="$jobs" -workers="$jobs" \
    -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" >"$logs/main.log" 2>&1) || status=$?

executions=$(cat "$logs"/fuzz-*.log 2>/dev/null |
    sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { print n + 0 }')
found=$(find "$findings" -type f | sort)
errors=$(grep -l -E '^==[0-9]+==ERROR|^SUMMARY: |ERROR: libFuzzer' "$logs"/*.log 2>/dev/null || true)
echo "fuzz: $executions executions in total"
if [[ -n "$found" || -n "$errors" ]]; then
    echo "fuzz: FOUND something (libFuzzer exit $status)"
    [[ -n "$found" ]] && echo "$found" | sed 's/^/  input: /'
    [[ -n "$errors" ]] && echo "$errors" | sed 's/^/  log: /'
    exit 1
fi
if ((status != 0)); then
    echo "fuzz: libFuzzer ended with exit $status (see $logs/main.log)"
    exit 1
fi
echo "fuzz: nothing found"
