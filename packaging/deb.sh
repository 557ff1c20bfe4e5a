#!/usr/bin/env bash
# Builds the Debian packages (starfall, dibinfo) from a source tree, as Debian builds its own:
# with dpkg-buildflags' flags and every hardening option, without the tests and benchmarks, and
# with every file dated from the last commit (SOURCE_DATE_EPOCH), so that the same commit gives
# the same packages.
#   packaging/deb.sh SOURCE_DIR BUILD_DIR OUT_DIR
# Prints the paths of the packages written to OUT_DIR. JOBS sets the build's parallelism.
set -euo pipefail
if (($# != 3)); then
    echo "usage: packaging/deb.sh SOURCE_DIR BUILD_DIR OUT_DIR" >&2
    exit 2
fi
src=$(cd "$1" && pwd)
build=$2
out=$3
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
    if ! SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null); then
        echo "packaging/deb.sh: $src is no git checkout: set SOURCE_DATE_EPOCH" >&2
        exit 1
    fi
fi
export SOURCE_DATE_EPOCH

# Run in the source folder, so that its file-prefix map takes the source's path out of the
# binaries; the build folder's goes too, so that where it is changes no byte of them.
flags=$(cd "$src" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)
eval "$flags"
mkdir -p "$build"
map="-ffile-prefix-map=$(cd "$build" && pwd)=."
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTARFALL_TESTS=OFF \
    -DSTARFALL_BENCH=OFF -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS $map" \
    -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS $map" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

mkdir -p "$out"
rm -f "$out"/*.deb
cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >/dev/null
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
