#!/usr/bin/env bash
# The full reliability run (about ten minutes): builds, then writes docs/reliability.md.
# Pass a smaller kill count for a quick look: bash scripts/reliability.sh 40
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
TAVREL_CMAKE_ARGS="-DTAVREL_WERROR=ON ${TAVREL_CMAKE_ARGS:-}" bash scripts/build.sh
cmake --build build --target reliability_report
build/tests/reliability/reliability_report docs/reliability.md "${1:-500}"
