#!/usr/bin/env bash
# Writes the README's pictures of the programs, as the recorder films them: a still and a short
# animation of each. The same programs give the same bytes, so the committed files can be checked.
#   tools/readme-pictures.sh OUTPUT_DIR GLIMMER SKIFF REEL
set -euo pipefail
out=$1
declare -A exe=([glimmer]=$2 [skiff]=$3 [reel]=$4)
# glimmer's own 640 x 480 frame; the window programs on screens tall enough for the banner,
# which crawls along y = 550 whatever the screen.
declare -A still=([glimmer]=640x480 [skiff]=1280x720 [reel]=1280x720)
declare -A anim=([glimmer]=640x480 [skiff]=1024x600 [reel]=1024x600)
declare -A fps=([glimmer]=20 [skiff]=12 [reel]=12)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for prog in glimmer skiff reel; do
    # The still is the picture four seconds in: frame 5 of one a second.
    "${exe[$prog]}" --record="$work/$prog/" --size="${still[$prog]}" --seed=3 --seconds=4.5 --fps=1 \
        >/dev/null 2>&1
    cp "$work/$prog/frame-00005.png" "$out/$prog-still.png"
    "${exe[$prog]}" --record="$out/$prog-animation.png" --size="${anim[$prog]}" --seed=3 --seconds=5 \
        --fps="${fps[$prog]}" >/dev/null 2>&1
done
