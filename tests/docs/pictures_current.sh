#!/usr/bin/env bash
# Films the README's pictures into a temporary folder and compares them with the committed ones.
#   pictures_current.sh SOURCE_DIR GLIMMER SKIFF REEL
set -euo pipefail
src=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$src/tools/readme-pictures.sh" "$work" "$@"
status=0
for f in "$work"/*.png; do
    name=$(basename "$f")
    size=$(stat -c %s "$f")
    if ((size > 2 * 1024 * 1024)); then
        echo "docs/$name: $size bytes, over 2 MB"
        status=1
    fi
    if ! cmp -s "$f" "$src/docs/$name"; then
        echo "docs/$name is not what the recorder films now (cmake --build build --target readme-pictures)"
        status=1
    fi
done
((status == 0)) && echo "$(ls "$work" | wc -l) pictures as committed"
exit $status
