#!/usr/bin/env bash
# Installs the Debian packages zanwin needs to build, run and test, and any further packages named
# as arguments. Safe to run again: it installs only what is missing and prints nothing when
# everything is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  poppler-utils librsvg2-bin
  python3-dbfread gdal-bin
  libproj-dev proj-bin libcgal-dev
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
  else
    echo "zanwin set-up: these Debian packages are missing and installing them needs root:" >&2
    echo "  ${missing[*]}" >&2
    exit 1
  fi
fi

echo "zanwin set-up: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
