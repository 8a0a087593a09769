#!/usr/bin/env bash
# Installs the Debian 12 packages Tavrel needs. `deps.sh run`: what building and running the two
# programs need (scripts/run.sh); `deps.sh` alone: that and what the tests, benchmarks and the
# Debian package need. Under CI (CI=true) also CUPS with a PDF printer, which the printing test
# prints through (scripts/print-queue.sh).
set -euo pipefail
packages=(
    g++ cmake ninja-build pkg-config ccache
    qt6-base-dev libgl-dev libsqlite3-dev libsodium-dev libpq-dev
    qt6-charts-dev libxlsxwriter-dev libcsv-dev libofx-dev
    # a virtual display served over VNC, for a machine without a display (scripts/run.sh)
    xvfb x11vnc openbox
)
if [ "${1:-}" != run ]; then
    packages+=(
        sqlite3 libbenchmark-dev xdotool poppler-utils
        dosfstools fusefat clang-format python3
        postgresql-15 python3-openpyxl
        # the Debian package and its checks (scripts/package.sh, scripts/check-package.sh)
        dpkg-dev file librsvg2-bin lintian desktop-file-utils appstream
    )
    if [ "${CI:-}" = true ]; then
        packages+=(cups cups-client cups-bsd printer-driver-cups-pdf)
    fi
fi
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
