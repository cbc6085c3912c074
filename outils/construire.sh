#!/usr/bin/env bash
# Configures and builds into build/ (or $VELMARIN_BUILD). Extra arguments go to CMake's configure step.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMARIN_BUILD:-$racine/build}
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ "${CI:-}" = true ] && options+=(-DVELMARIN_WERROR=ON)
cmake -S "$racine" -B "$build" "${options[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" -- --no-print-directory | grep -vE '^\[ *[0-9]+%\] (Building|Linking|Automatic|Built target)' || true
cmake --build "$build" --parallel "$(nproc)" >/dev/null
