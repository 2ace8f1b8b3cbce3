#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Kestro needs.
# Idempotent and non-interactive; does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-translations-l10n libgl-dev
  libsqlite3-dev sqlite3 libudev-dev
  libgtest-dev libgmock-dev googletest
  adb aapt p7zip-full android-framework-res zipalign
  xvfb xauth x11-utils
  fonts-noto-cjk fonts-crosextra-carlito
  imagemagick
  desktop-file-utils libglib2.0-bin xdg-user-dirs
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

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
