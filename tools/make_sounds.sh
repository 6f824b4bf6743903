#!/usr/bin/env bash
# Makes the game's sound clips in assets/sounds/ with sox (Debian package "sox"). Run it by hand after
# changing a sound and commit the WAV files; the build only reads them.
#
# Every clip is 16-bit PCM mono at 11025 Hz (-b 16: sox would otherwise keep 32-bit samples, which
# the game refuses), made repeatably (-R) and without dither (-D), so a rerun gives the same bytes.
set -euo pipefail

command -v sox >/dev/null || { echo "make_sounds: sox is not installed (apt-get install sox)" >&2; exit 1; }

out="$(cd "$(dirname "$0")/.." && pwd)/assets/sounds"
mkdir -p "$out"

# make NAME EFFECTS... : one clip from sox's synthesiser, normalised to -3 dB.
make() {
  local name="$1"
  shift
  sox -R -D -n -r 11025 -b 16 -c 1 "$out/$name.wav" "$@" gain -n -3
}

# Notes of a melody, each "NOTE:SECONDS", as sox synth chains joined by ":".
melody() {
  local voice="$1"
  shift
  local chain=() first=1 note
  for note in "$@"; do
    [ $first -eq 1 ] || chain+=(":")
    first=0
    chain+=(synth "${note#*:}" "$voice" "${note%%:*}" fade q 0.005 "${note#*:}" 0.04)
  done
  printf '%s\n' "${chain[@]}"
}

# make_melody NAME VOICE NOTE:SECONDS...
make_melody() {
  local name="$1" voice="$2"
  shift 2
  local chain=()
  mapfile -t chain < <(melody "$voice" "$@")
  make "$name" "${chain[@]}"
}

# The interface's click (the haptic toggle).
make buttonClick synth 0.05 sine 1800 fade q 0 0.05 0.04
# Short cue sounds.
make_melody pickup pluck C6:0.07 E6:0.07 G6:0.12
make growUp synth 0.45 sine 300-900 fade q 0.02 0.45 0.12
make_melody levelComplete triangle C5:0.14 E5:0.14 G5:0.14 C6:0.45
make wrongDoor synth 0.35 square 320-140 vol 0.5 fade q 0 0.35 0.1
# Background tracks: short loops; "backgroundMusic" followed by 1 or 2 is the default choice.
make_melody backgroundMusic triangle C4:0.25 G4:0.25 E4:0.25 G4:0.25 A3:0.25 E4:0.25 C4:0.25 E4:0.25
make_melody backgroundMusic1 triangle E4:0.25 G4:0.25 A4:0.25 G4:0.25 E4:0.25 D4:0.25 C4:0.25 D4:0.25
make_melody backgroundMusic2 triangle A3:0.25 C4:0.25 E4:0.25 A4:0.25 G4:0.25 E4:0.25 D4:0.25 E4:0.25

ls -l "$out"
