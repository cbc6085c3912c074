#!/usr/bin/env bash
# Configures and builds into build/ (or $VELMARIN_BUILD) with Ninja. Extra arguments go to CMake's
# configure step, after this script's own (so they may override them). VELMARIN_CIBLE names one target
# to build instead of everything (./lancer: programme-et-site); VELMARIN_SOURCES another project of the
# tree (the fuzz targets). CMAKE_BUILD_PARALLEL_LEVEL sets the jobs (default: one per core). Warnings and
# errors are shown, with Ninja's progress in French.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMARIN_BUILD:-$racine/build}
sources=${VELMARIN_SOURCES:-$racine}
options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
# CI wants line tables for its backtraces, not full debug information: a shorter build.
[ "${CI:-}" = true ] && options+=(-DVELMARIN_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
cible=()
[ -n "${VELMARIN_CIBLE:-}" ] && cible=(--target "$VELMARIN_CIBLE")

# A folder configured earlier with another generator is configured again (its objects are rebuilt).
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
  echo "$build a été configuré avec un autre générateur : nouvelle configuration avec Ninja."
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
echo "Configuration de $build…"
cmake --no-warn-unused-cli -S "$sources" -B "$build" "${options[@]}" "$@" >/dev/null

# Ninja writes the progress itself, in the status format below: on a terminal it rewrites that line in
# place; in a log it writes one line per step, of which only the first of each tenth is kept.
export NINJA_STATUS='Construction : %p '
statut=0
if [ -t 1 ]; then
  cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${cible[@]}" || statut=$?
else
  cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${cible[@]}" 2>&1 \
    | awk 'BEGIN { vue = -1 }
           /^Construction : +[0-9]+% / { p = int($3); if (int(p / 10) != vue) printf "Construction : %d %%\n", p; vue = int(p / 10); fflush(); next }
           { print; fflush() }' || statut=$?
fi
if [ "$statut" = 0 ]; then
  echo "Construction terminée."
else
  echo "Échec de la construction (code $statut)." >&2
fi
exit "$statut"
