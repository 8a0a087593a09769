#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tavrel need.
set -euo pipefail
packages=(
    g++ cmake ninja-build pkg-config ccache
    qt6-base-dev libqt6sql6-sqlite libgl-dev libsqlite3-dev sqlite3 libsodium-dev libbenchmark-dev
    xvfb x11vnc openbox xdotool poppler-utils
    dosfstools fusefat clang-format python3
    libpq-dev postgresql-15
    qt6-charts-dev libxlsxwriter-dev python3-openpyxl
    # the Debian package and its checks (scripts/package.sh, scripts/check-package.sh)
    dpkg-dev file librsvg2-bin lintian desktop-file-utils appstream
    libcsv-dev libofx-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
