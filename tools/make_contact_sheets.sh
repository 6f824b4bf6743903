#!/usr/bin/env bash
# Regenerates docs/contact-sheets/levelNN.png: one sheet per level of assets/scenes.json, eight frames
# of the steering bot playing it from a fresh save, drawn offscreen by the game itself (no display
# needed): the tap-to-start screen, six moments evenly spread over the run up to the win, and the
# level-complete panel with its prize. Each tile is 270x480; the sheet is 4 tiles wide.
#
#   tools/make_contact_sheets.sh [BUILD_INDEX...]     (default: every level)
#
# Builds the release preset first (BUILD_DIR overrides the folder). Saved progress goes to throw-away
# folders, never to the user's own. Needs python3 (standard library only) to tile the frames.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/release}
jobs=$(nproc 2>/dev/null || echo 4)
[ "$jobs" -gt 8 ] && jobs=8
command -v python3 >/dev/null || { echo "make_contact_sheets: python3 is needed to tile the frames" >&2; exit 1; }

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target hookrun >&2
game="$build/app/hookrun"

count=$(python3 -c 'import json; print(len(json.load(open("assets/scenes.json"))["scenes"]))' 2>/dev/null ||
        python3 -c 'import json; print(len(json.load(open("assets/scenes.json"))))')
if [ $# -gt 0 ]; then levels=("$@"); else mapfile -t levels < <(seq 0 $((count - 1))); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p docs/contact-sheets

# run INDEX FRAMES OUT.png : one frame of a fresh bot run, 270x480.
shot() {
  local data
  data=$(mktemp -d -p "$work")
  "$game" --screenshot "$3" --size 270x480 --level "$1" --frames "$2" --autoplay --seed 1 --data-dir "$data" \
    --report "$work/shot.json" >/dev/null 2>>"$work/log"
}

for index in "${levels[@]}"; do
  data=$(mktemp -d -p "$work")
  "$game" --headless --autoplay --seed 1 --level "$index" --seconds 300 --data-dir "$data" \
    --report "$work/run.json" >/dev/null 2>>"$work/log"
  # The frame of the win (or the last frame when the bot did not win) decides the moments.
  read -r win last won < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))
wins = [e["frame"] for e in r["events"] if e["kind"] == "win"]
print(wins[0] if wins else r["frames"], r["frames"], "won at frame %d" % wins[0] if wins else "NOT WON")' "$work/run.json")
  frames=(20)
  for k in 1 2 3 4 5 6; do frames+=($((60 + (win - 60) * k / 7))); done
  frames+=($((win + 170 < last ? win + 170 : last)))
  tiles=()
  for f in "${frames[@]}"; do
    shot "$index" "$f" "$work/tile$f.png"
    tiles+=("$work/tile$f.png")
  done
  name=$(printf 'docs/contact-sheets/level%02d.png' $((index + 1)))
  python3 tools/tile_pngs.py "$name" 4 270x480 "${tiles[@]}"
  echo "wrote $name (frames ${frames[*]}; $won)"
done
