#!/usr/bin/env bash
# Regenerates docs/screenshot.png: the first level drawn by the game itself, offscreen (no display
# needed), 540x960, while the steering bot plays it.
#
#   tools/make_screenshot.sh [FRAMES]
#
# FRAMES (default below) picks the moment: frame 1 is the start; the default is the runner, hook in
# hand, just before the boiler's three numbered bonus doors, with the final wall beyond them.
# Builds the release preset first (BUILD_DIR overrides the folder). Saved progress goes to a throw-away folder,
# never to the user's own.
set -euo pipefail
cd "$(dirname "$0")/.."

frames=${1:-1990}
build=${BUILD_DIR:-build/release}
jobs=$(nproc 2>/dev/null || echo 4)
[ "$jobs" -gt 8 ] && jobs=8

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target hookrun

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$build/app/hookrun" --screenshot docs/screenshot.png --size 540x960 --level 0 --frames "$frames" \
  --autoplay --seed 1 --data-dir "$data"
echo "wrote docs/screenshot.png (frame $frames of the first level)"
