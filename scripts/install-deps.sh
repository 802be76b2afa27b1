#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev libqt6opengl6-dev qt6-multimedia-dev libqt6serialport6-dev
  libqt6svg6-dev qt6-tools-dev qt6-l10n-tools libqt6core5compat6-dev qt6-translations-l10n
  libgl1-mesa-dev libxkbcommon-dev
  libcups2-dev libsqlite3-dev libpq-dev libsodium-dev libxlsxwriter-dev libzint-dev libfreexl-dev libshp-dev libzip-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql-15 postgresql-client-15
  fonts-noto-cjk python3-openpyxl python3-xlwt zbar-tools poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
