#!/usr/bin/env bash
# Set-up, build and test in one place.
#   tools/dev.sh run PROGRAM   install what is missing, build, start build/bin/PROGRAM
#   tools/dev.sh test          install what is missing, build, run every test (also under ASan/UBSan)
#   tools/dev.sh build         install what is missing and build
#   tools/dev.sh bench         build and run the benchmarks
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)

install_packages() {
    local missing=()
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done < <(cat "${lists[@]}")
    ((${#missing[@]} == 0)) && return 0
    echo "installing: ${missing[*]}"
    local sudo=()
    ((EUID != 0)) && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_main() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTARFALL_WERROR=ON >/dev/null
    cmake --build build -j "$jobs"
}

build_sanitized() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DSTARFALL_SANITIZE=ON -DSTARFALL_WERROR=ON -DSTARFALL_BENCH=OFF >/dev/null
    cmake --build build-asan -j "$jobs"
}

cmd=${1:-}
case "$cmd" in
run)
    prog=${2:-skiff}
    install_packages
    build_main
    exec "build/bin/$prog"
    ;;
build)
    install_packages
    build_main
    ;;
test)
    install_packages
    build_main
    (cd build && ctest --output-on-failure -j "$jobs")
    build_sanitized
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
    # End-to-end runs stay in the first build: on a real display SDL loads and unloads GL drivers
    # whose allocations LeakSanitizer cannot tell from ours.
    (cd build-asan && ctest --output-on-failure -j "$jobs" -LE 'no-sanitizer|e2e')
    ;;
bench)
    install_packages
    build_main
    for b in build/bench/*; do [[ -x "$b" ]] && "$b"; done
    ;;
*)
    sed -n '2,6p' "$0"
    exit 2
    ;;
esac
