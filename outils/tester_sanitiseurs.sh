#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer into
# build-asan/ (or $VELMARIN_BUILD_ASAN) and runs it with ctest. Extra arguments go to ctest.
# -O1 with line tables only: the reports keep file and line, the build stays about as fast as the normal one.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMARIN_BUILD_ASAN:-$racine/build-asan}
options=(-DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1" -DVELMARIN_SANITISEURS=ON -DVELMARIN_BENCH=OFF)

VELMARIN_BUILD=$build "$racine/outils/construire.sh" "${options[@]}"

# Every finding stops its test with a report. Leaks that belong to Qt's and fontconfig's own caches
# are suppressed in outils/lsan.supp, each entry with its reason.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$racine/outils/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"
