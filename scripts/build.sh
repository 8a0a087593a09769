#!/usr/bin/env bash
# Configures and builds into build/; the runnable application folder is build/app/. Given target
# names (`build.sh Ledger dbrepair`) it builds only those and what they need.
set -euo pipefail
cd "$(dirname "$0")/.."
# The compiler cache keys on paths relative to the checkout, so a fresh clone elsewhere reuses
# what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S . -B build -G Ninja ${TAVREL_CMAKE_ARGS:-} >/dev/null
if (($#)); then
    cmake --build build --target "$@"
else
    cmake --build build
fi
