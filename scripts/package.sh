#!/usr/bin/env bash
# Makes the Debian package tavrel_<version>_amd64.deb in the checkout's root with CPack, from the
# normal build in build/ (configured as it is, or with the defaults when there is none). Only the
# installed programs and files are built here; dpkg-shlibdeps finds the dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
bash scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target Ledger dbrepair tavrel-server tavrel_shipped_files tavrel_resources \
    tavrel_icons tavrel_docs
rm -rf build/package
(cd build && cpack -G DEB -B "$PWD/package" >/dev/null)
rm -f tavrel_*_amd64.deb
cp build/package/tavrel_*_amd64.deb .
ls tavrel_*_amd64.deb
