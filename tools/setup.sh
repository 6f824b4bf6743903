#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: packages already present are not touched.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  clang-format
  clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev
  libgles-dev libegl-dev libgl-dev libegl-mesa0 libgles2 libgl1-mesa-dri
  libbullet-dev
  libopenal-dev
  libglm-dev
  nlohmann-json3-dev
  libsqlite3-dev
  libcli11-dev
  libpng-dev
  libfontconfig-dev fontconfig fonts-dejavu-core
  libgtest-dev libgmock-dev googletest libbenchmark-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing missing packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "setup: missing packages (${missing[*]}) and neither root nor sudo is available." >&2
  echo "setup: install them with your package manager, then run again." >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
