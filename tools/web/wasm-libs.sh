#!/usr/bin/env bash
# Builds the C libraries the web build links (FreeType) for WebAssembly from Debian's source
# package, into a cache: tools/web/wasm-libs.sh CACHE_DIR. Nothing of their sources enters the
# repository; a second run with the same sources does nothing.
#
# FreeType is built without zlib, libpng, bzip2, Brotli and HarfBuzz: those serve compressed
# bitmap fonts, colour glyphs, WOFF files and shaping, and the page embeds plain TrueType faces
# drawn in monochrome.
set -euo pipefail
cache=$(mkdir -p "$1" && cd "$1" && pwd)
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
# Debian's emcc needs Node's modules from Debian's path when Node comes from elsewhere.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

src="$cache/src"
prefix="$cache/prefix"
mkdir -p "$src"
cd "$src"
if ! compgen -G 'freetype_*.dsc' >/dev/null; then
    apt-get source --download-only freetype >/dev/null
fi
dsc=$(ls freetype_*.dsc | sort | tail -n 1)
stamp="$prefix/.built-from-$dsc"
if [[ -f "$stamp" && -f "$prefix/lib/libfreetype.a" ]]; then
    exit 0
fi
rm -rf freetype prefix-build "$prefix"
# dpkg-source applies Debian's patches, so the rasteriser is the one the desktop build links.
dpkg-source --no-check -x "$dsc" freetype >/dev/null
cmake -S freetype -B prefix-build -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON >/dev/null
cmake --build prefix-build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
cmake --install prefix-build >/dev/null
rm -rf prefix-build freetype
touch "$stamp"
echo "wasm-libs: FreeType from $dsc in $prefix"
