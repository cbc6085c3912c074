#!/usr/bin/env bash
# Configures and builds into build/ (or $VELMARIN_BUILD). Extra arguments go to CMake's configure step.
# Progress lines are dropped; warnings and errors are shown.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMARIN_BUILD:-$racine/build}
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# CI wants line tables for its backtraces, not full debug information: a shorter build.
[ "${CI:-}" = true ] && options+=(-DVELMARIN_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
cmake -S "$racine" -B "$build" "${options[@]}" "$@" >/dev/null
set +e
cmake --build "$build" --parallel "$(nproc)" -- --no-print-directory 2>&1 \
  | grep -vE '^(\[ *[0-9]+%\] )?(Building|Linking|Automatic|Built target|Running|Generating)'
statut=${PIPESTATUS[0]}
set -e
exit "$statut"
