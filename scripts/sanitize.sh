#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs the tests
# there: any report of either (a leak included) fails its test. A full run builds everything a
# second time with instrumentation, several times longer than scripts/test.sh, so it is a script
# of its own rather than a step of every test run.
#   bash scripts/sanitize.sh                               every test
#   bash scripts/sanitize.sh tst_accounts_grid tst_setup_form   just these
# Leaks that come from the libraries under the program, not from it, are suppressed, each with
# its reason, in scripts/lsan.supp. Warnings are not errors here: GCC's instrumentation makes
# -Warray-bounds report Qt's string building falsely; scripts/test.sh checks the warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# The compiler cache keys on paths relative to the checkout, so a fresh clone elsewhere reuses
# what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
bash scripts/deps.sh
# -O1 without debug information compiles in about half the time of the normal -O2 -g build;
# the reports still name the functions (frame pointers are kept).
cmake -S . -B build-asan -G Ninja -DTAVREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" \
    -DTAVREL_BUILD_BENCH=OFF ${TAVREL_CMAKE_ARGS:-} >/dev/null
if (($#)); then
    cmake --build build-asan --target "$@"
    filter="^($(IFS='|'; echo "$*"))\$"
else
    cmake --build build-asan
    filter=.
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
cd build-asan
ctest --output-on-failure --parallel 2 -R "$filter"
