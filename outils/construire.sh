#!/usr/bin/env bash
# Configures and builds into build/ (or $VELMARIN_BUILD) with Ninja. Extra arguments go to CMake's
# configure step, after this script's own (so they may override them). VELMARIN_CIBLE names one target
# to build instead of everything (./lancer: programme-et-site); VELMARIN_SOURCES another project of the
# tree (the fuzz targets). CMAKE_BUILD_PARALLEL_LEVEL sets the jobs (default: one per core). Ninja's
# own lines become one progress line; warnings and errors are shown.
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

# Ninja numbers its steps, "[12/345] …": on a terminal the percentage is rewritten in place; in a log
# it is printed at every tenth.
terminal=false
[ -t 1 ] && terminal=true
dernier=-1
ligne_ouverte=false
statut_fichier=$(mktemp)
while IFS= read -r ligne; do
  if [[ $ligne =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
    pourcent=$((BASH_REMATCH[1] * 100 / BASH_REMATCH[2]))
    if $terminal && [ "$pourcent" -gt "$dernier" ]; then
      printf '\rConstruction : %3d %%' "$pourcent"
      ligne_ouverte=true
      dernier=$pourcent
    elif ! $terminal && [ $((pourcent / 10)) -gt $((dernier / 10)) ]; then
      echo "Construction : $pourcent %"
      dernier=$pourcent
    fi
    continue
  fi
  if $ligne_ouverte; then
    echo
    ligne_ouverte=false
  fi
  echo "$ligne"
done < <(cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${cible[@]}" 2>&1; echo "$?" >"$statut_fichier")
statut=$(cat "$statut_fichier")
rm -f "$statut_fichier"
$ligne_ouverte && echo
[ "$statut" = 0 ] && echo "Construction terminée."
exit "$statut"
