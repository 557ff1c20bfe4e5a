#!/usr/bin/env bash
# Set-up, build and test in one place; `tools/dev.sh help` says what it does.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
programs=(glimmer skiff reel)

usage() {
    cat <<'TEXT'
Usage: tools/dev.sh COMMAND [ARGUMENT]

Commands:
  run PROGRAM   install what building and running need (Debian 12), build PROGRAM alone and
                start it; PROGRAM is glimmer, skiff or reel, and options after it go to the program
  build         install what building needs and build everything, tests and benchmarks included
  test          install what testing needs, build, and run every test (also under ASan/UBSan, and
                the web build's in chromium)
  bench         build and run the benchmarks
  web [--serve] build the programs for the browser into the site build-web/site/ (Emscripten,
                from Debian's packages); --serve then serves it on 127.0.0.1 and prints the address
  package       install what building needs, build the Debian packages as Debian builds its
                own (in build-deb/: hardening flags, dates from the last commit) and check
                them with lintian: build/starfall_VERSION_ARCH.deb, build/dibinfo_VERSION_ARCH.deb
  fuzz [SECS]   fuzz the BMP decoder on every core for SECS seconds (default 60)
  help          show this text

Missing packages are installed with apt-get (through sudo when not run as root).
TEXT
}

# Installs the packages of the given lists that are not installed yet.
install_packages() {
    local missing=() pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done < <(cat "$@")
    ((${#missing[@]} == 0)) && return 0
    echo "installing: ${missing[*]}"
    local sudo=()
    ((EUID != 0)) && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

run_packages=(tools/debian-packages.txt)
test_packages=(tools/debian-packages.txt tools/debian-packages-test.txt)

# Configures build/; the callers choose whether tests and benchmarks are in it (`run` needs neither).
configure_main() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTARFALL_WERROR=ON \
        -DSTARFALL_REQUIRE_TESTDATA="${STARFALL_REQUIRE_TESTDATA:-OFF}" "$@" >/dev/null
}

build_main() {
    configure_main -DSTARFALL_TESTS=ON -DSTARFALL_BENCH=ON
    cmake --build build -j "$jobs"
}

build_sanitized() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DSTARFALL_SANITIZE=ON -DSTARFALL_WERROR=ON -DSTARFALL_BENCH=OFF \
        -DSTARFALL_REQUIRE_TESTDATA="${STARFALL_REQUIRE_TESTDATA:-OFF}" >/dev/null
    cmake --build build-asan -j "$jobs"
}

# Debian's source packages (the C libraries the web build compiles for WebAssembly) need a
# deb-src entry beside the binary ones; this adds one for the same mirrors when there is none.
ensure_deb_src() {
    if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    local sudo=() list=/etc/apt/sources.list.d/starfall-deb-src.sources
    ((EUID != 0)) && sudo=(sudo)
    echo "adding $list: Debian's source packages, for the web build"
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo[@]}" tee "$list" >/dev/null
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo[@]}" tee "${list%.sources}.list" >/dev/null
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
}

# The web build: the programs compiled by Debian's Emscripten, with FreeType built for WebAssembly
# from Debian's source package into build-web/wasm-libs (kept between builds), and the tools it
# runs (rc, font_files) from the native build. The site lands in build-web/site.
build_web() {
    install_packages "${test_packages[@]}"
    ensure_deb_src
    if [[ -f build/CMakeCache.txt ]]; then configure_main; else configure_main -DSTARFALL_TESTS=OFF -DSTARFALL_BENCH=OFF; fi
    cmake --build build -j "$jobs" --target rc font_files
    # Debian's emcc needs Node's modules from Debian's path when Node comes from elsewhere, and
    # emcmake passes Node an option that Node 20 refuses: the toolchain file is given directly.
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    local libs="$root/build-web/wasm-libs"
    tools/web/wasm-libs.sh "$libs"
    PKG_CONFIG_LIBDIR="$libs/prefix/lib/pkgconfig" cmake -S . -B build-web \
        -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
        -DCMAKE_BUILD_TYPE=Release -DSTARFALL_WERROR=ON -DCMAKE_FIND_ROOT_PATH="$libs/prefix" \
        -DSTARFALL_HOST_TOOLS="$root/build/bin" -DSTARFALL_FONT_FOLDER=/fonts >/dev/null
    cmake --build build-web -j "$jobs"
}

# The browser tests' Node packages, as the lock file pins them.
install_web_test_packages() {
    if ! command -v npm >/dev/null; then install_packages <(echo npm); fi
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
}

# The program itself says how it ends, in its --help.
how_it_ends() {
    "build/bin/$1" --help | grep '^Ends with' || true
}

cmd=${1:-}
case "$cmd" in
run)
    prog=${2:-skiff}
    if [[ ! " ${programs[*]} " =~ " $prog " ]]; then
        echo "tools/dev.sh: no program '$prog'; the programs are: ${programs[*]}" >&2
        exit 2
    fi
    install_packages "${run_packages[@]}"
    # Tests stay as they are configured; only the program is built.
    if [[ -f build/CMakeCache.txt ]]; then configure_main; else configure_main -DSTARFALL_TESTS=OFF -DSTARFALL_BENCH=OFF; fi
    cmake --build build -j "$jobs" --target "$prog"
    how_it_ends "$prog"
    exec "build/bin/$prog" "${@:3}"
    ;;
build)
    install_packages "${test_packages[@]}"
    build_main
    ;;
test)
    install_packages "${test_packages[@]}"
    tools/check-format.sh
    build_main
    (cd build && ctest --output-on-failure -j "$jobs" -LE soak)
    # The programs in a real browser, once: the web build beside the native one, whose recorder
    # the same-pixels test compares with.
    build_web
    install_web_test_packages
    STARFALL_NATIVE_BIN="$root/build/bin" node --test tests/web/
    build_sanitized
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
    # End-to-end runs stay in the first build: on a real display SDL loads and unloads GL drivers
    # whose allocations LeakSanitizer cannot tell from ours. The endurance runs (100,000 ticks) too:
    # the sanitized pixel kernels make each of them take half an hour.
    (cd build-asan && ctest --output-on-failure -j "$jobs" -LE 'no-sanitizer|e2e|soak|endurance')
    ;;
bench)
    # Each benchmark writes its figure lines (met/missed) to build/bench-results/NAME.txt; the
    # table at the end gathers them, and the target lines of any benchmark that prints its own.
    # `bench --quick` (STARFALL_BENCH_QUICK=1) asks the whole-process benchmarks for fewer rounds.
    [[ "${2:-}" == --quick ]] && export STARFALL_BENCH_QUICK=1
    install_packages "${test_packages[@]}"
    build_main
    # The web benchmarks (build/bench/web_bench) run the site in chromium.
    build_web
    install_web_test_packages
    results="$root/build/bench-results"
    rm -rf "$results"
    mkdir -p "$results"
    export STARFALL_BENCH_RESULTS="$results"
    began=$SECONDS
    failed=()
    for b in build/bench/*; do
        [[ -x "$b" && -f "$b" ]] || continue
        name=$(basename "$b")
        "$b" 2>&1 | tee "$results/$name.log" || failed+=("$name")
        [[ -f "$results/$name.txt" ]] || grep -h 'target <=' "$results/$name.log" >"$results/$name.txt" || rm -f "$results/$name.txt"
    done
    echo
    echo "Summary: $((SECONDS - began)) s; load average $(cut -d' ' -f1-3 /proc/loadavg)"
    for f in "$results"/*.txt; do
        [[ -f "$f" ]] || continue
        while IFS= read -r line; do printf '  %-22s %s\n' "$(basename "$f" .txt)" "$line"; done <"$f"
    done
    echo "  $(cat "$results"/*.txt 2>/dev/null | grep -cw met || true) met, $(cat "$results"/*.txt 2>/dev/null | grep -ciw missed || true) missed"
    if ((${#failed[@]})); then
        echo "failed: ${failed[*]}" >&2
        exit 1
    fi
    ;;
package)
    # What building needs, and lintian (listed with the test packages) to check the result.
    install_packages "${run_packages[@]}" <(grep -x lintian tools/debian-packages-test.txt)
    JOBS=$jobs packaging/deb.sh . build-deb build >/dev/null
    lintian --fail-on warning build/starfall_*.deb build/dibinfo_*.deb
    ls build/starfall_*.deb build/dibinfo_*.deb
    ;;
fuzz)
    install_packages "${test_packages[@]}"
    exec tools/fuzz.sh "${@:2}"
    ;;
web)
    build_web
    echo "the site is in build-web/site/ (static files: any web server can serve it)"
    if [[ "${2:-}" == --serve ]]; then
        exec node tools/web/serve.js build-web/site
    fi
    ;;
help | -h | --help)
    usage
    ;;
"")
    usage
    ;;
*)
    echo "tools/dev.sh: unknown command '$cmd'" >&2
    usage >&2
    exit 2
    ;;
esac
