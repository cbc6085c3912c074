#!/usr/bin/env bash
# Checks that every include between the folders of src/ follows the allowed direction: the core
# and the non-visual folders never include a screen folder, and no two folders include each other.
# Prints each include that breaks the rule; exits 1 if there is one.
set -euo pipefail
src=$(cd "$(dirname "$0")/../src" && pwd)

declare -A permis=(
  [secrets]=""
  [json]=""
  [donnees]="json"
  [acces_serveur]="json secrets"
  [noyau]="acces_serveur donnees json secrets"
  [commun]="secrets"
  [ecrans_ouverture]="noyau acces_serveur donnees json commun secrets"
  [carte]="noyau acces_serveur donnees json commun secrets"
  [espace_connecte]="noyau acces_serveur donnees json commun carte secrets"
  [programme]="noyau acces_serveur commun ecrans_ouverture espace_connecte"
)

fautes=0
for chemin in "$src"/*/; do
  dossier=$(basename "$chemin")
  if [[ ! -v permis[$dossier] ]]; then
    echo "Dossier sans règle : src/$dossier (ajoutez-le à $(basename "$0"))"
    fautes=1
    continue
  fi
  while IFS= read -r ligne; do
    fichier=${ligne%%:*}
    cible=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$ligne")
    [ "$cible" = "$dossier" ] && continue
    if [[ " ${permis[$dossier]} " != *" $cible "* ]]; then
      echo "src/$dossier ne doit pas inclure src/$cible : ${fichier#"$src"/}: $(sed -E 's/^[^:]*:[0-9]+://' <<<"$ligne")"
      fautes=1
    fi
  done < <(grep -nE '^\s*#\s*include "[a-z_]+/' "$chemin"*.h "$chemin"*.cpp 2>/dev/null || true)
done
[ "$fautes" = 0 ] && echo "Dépendances entre dossiers : conformes."
exit "$fautes"
