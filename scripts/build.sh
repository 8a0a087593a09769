#!/usr/bin/env bash
# Configures and builds into build/; the runnable application folder is build/app/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja ${TAVREL_CMAKE_ARGS:-} >/dev/null
cmake --build build
