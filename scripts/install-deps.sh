#!/usr/bin/env bash
# Installs what building and testing Ringlore needs on Debian 12, only what is missing.
set -euo pipefail

packages=(build-essential cmake g++ pkg-config
          qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
          libsqlite3-dev sqlite3
          postgresql libpq-dev   # the server engine; its tests start a throwaway server
          libgtest-dev libgmock-dev googletest
          xvfb xauth x11-utils fonts-dejavu-core   # x11-utils: xprop reads the window's class
          desktop-file-utils appstream   # validators of the installed desktop entry and metainfo
          poppler-utils   # pdftotext: the printing tests read their PDF back
          libuchardet-dev   # finds the encoding of an imported file
          abook)   # abook: the conversion the exchange benchmark compares with

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
