#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test with ctest (offscreen, no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/check-format.sh
TAVREL_CMAKE_ARGS="-DTAVREL_WERROR=ON ${TAVREL_CMAKE_ARGS:-}" bash scripts/build.sh
cd build
ctest --output-on-failure --parallel 2
