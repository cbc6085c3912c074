#!/usr/bin/env bash
# Configures and builds into build/ (or $VELMARIN_BUILD). Extra arguments go to CMake's configure step.
# VELMARIN_CIBLE names one target to build instead of everything (./lancer: programme-et-site).
# Make's own lines are replaced by one progress line; warnings and errors are shown.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMARIN_BUILD:-$racine/build}
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# CI wants line tables for its backtraces, not full debug information: a shorter build.
[ "${CI:-}" = true ] && options+=(-DVELMARIN_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
cible=()
[ -n "${VELMARIN_CIBLE:-}" ] && cible=(--target "$VELMARIN_CIBLE")

echo "Configuration de $build…"
cmake -S "$racine" -B "$build" "${options[@]}" "$@" >/dev/null

# On a terminal the line is rewritten in place; in a log it is printed at every tenth.
terminal=false
[ -t 1 ] && terminal=true
afficher_progression() {
  local pourcent=$1
  if $terminal; then
    printf '\rConstruction : %3d %%' "$pourcent"
  else
    echo "Construction : $pourcent %"
  fi
}

statut_fichier=$(mktemp)
dernier=-1
ligne_ouverte=false
while IFS= read -r ligne; do
  if [[ $ligne =~ ^\[\ *([0-9]+)%\] ]]; then
    pourcent=$((10#${BASH_REMATCH[1]}))
    if $terminal && [ "$pourcent" -gt "$dernier" ]; then
      afficher_progression "$pourcent"
      ligne_ouverte=true
      dernier=$pourcent
    elif ! $terminal && { [ "$dernier" -lt 0 ] || [ $((pourcent / 10)) -gt $((dernier / 10)) ]; }; then
      afficher_progression "$pourcent"
      dernier=$pourcent
    fi
    continue
  fi
  [[ $ligne =~ ^(Building|Linking|Automatic|Built\ target|Running|Generating|Scanning|Consolidate) ]] && continue
  if $ligne_ouverte; then
    echo
    ligne_ouverte=false
  fi
  echo "$ligne"
done < <(if cmake --build "$build" --parallel "$(nproc)" "${cible[@]}" -- --no-print-directory 2>&1; then
           echo 0 >"$statut_fichier"
         else
           echo "$?" >"$statut_fichier"
         fi)
statut=$(cat "$statut_fichier")
rm -f "$statut_fichier"
if $ligne_ouverte; then
  echo
fi
[ "$statut" = 0 ] && echo "Construction terminée."
exit "$statut"
