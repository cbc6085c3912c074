#!/usr/bin/env bash
# The hardening check must catch each missing protection: a small program built with every flag passes,
# and the same program built without each flag in turn fails naming that protection. For Windows too
# when the MinGW compiler is there.
set -uo pipefail
verificateur=$(cd "$(dirname "$0")/../.." && pwd)/outils/verifier_durcissement.sh
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
cat >"$dossier/essai.c" <<'C'
#include <stdio.h>
#include <string.h>
int main(int argc, char **argv)
{
    char tampon[16];
    strcpy(tampon, argv[0]);
    printf("%s %d\n", tampon, argc);
    return 0;
}
C
echecs=0
attendre() { # attendre NOM VERDICT(0|1) MOT_ATTENDU -- compilateur et options
  local nom=$1 verdict=$2 mot=$3
  shift 4
  if ! "$@" -o "$dossier/$nom" "$dossier/essai.c" 2>"$dossier/$nom.cc"; then
    echo "FAIL: $nom ne compile pas : $(cat "$dossier/$nom.cc")"
    echecs=$((echecs + 1))
    return
  fi
  local sortie statut=0
  sortie=$("$verificateur" "$dossier/$nom" 2>&1) || statut=$?
  if [ "$statut" != "$verdict" ] || ! grep -q -- "$mot" <<<"$sortie"; then
    echo "FAIL: $nom : code $statut (attendu $verdict), sortie : $sortie"
    echecs=$((echecs + 1))
  else
    echo "PASS: $nom : $sortie"
  fi
}

# With GNU ld and with lld, which the build links with: each writes the headers its own way.
for lieur in bfd lld; do
  durci=(-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fcf-protection -Wl,-z,relro -Wl,-z,now -fuse-ld=$lieur)
  attendre elf-$lieur-durci 0 "Durci" -- gcc "${durci[@]}"
  attendre elf-$lieur-sans-pile 1 "protection de la pile" -- gcc "${durci[@]}" -fno-stack-protector
  attendre elf-$lieur-sans-fortify 1 "_FORTIFY_SOURCE" -- gcc "${durci[@]}" -U_FORTIFY_SOURCE
  attendre elf-$lieur-sans-cet 1 "flot de contrôle" -- gcc "${durci[@]}" -fcf-protection=none
  attendre elf-$lieur-sans-now 1 "BIND_NOW" -- gcc "${durci[@]}" -Wl,-z,lazy
  attendre elf-$lieur-sans-relro 1 "RELRO" -- gcc "${durci[@]}" -Wl,-z,norelro
  attendre elf-$lieur-sans-pie 1 "PIE" -- gcc "${durci[@]}" -no-pie
done

if command -v x86_64-w64-mingw32-gcc-posix >/dev/null; then
  attendre pe-durci.exe 0 "Durci" -- x86_64-w64-mingw32-gcc-posix -O2 -fstack-protector-strong
  attendre pe-sans-pile.exe 1 "protection de la pile" -- x86_64-w64-mingw32-gcc-posix -O2
  attendre pe-sans-aslr.exe 1 "DYNAMIC_BASE" -- x86_64-w64-mingw32-gcc-posix -O2 -fstack-protector-strong -Wl,--disable-dynamicbase
  attendre pe-sans-nx.exe 1 "NX_COMPAT" -- x86_64-w64-mingw32-gcc-posix -O2 -fstack-protector-strong -Wl,--disable-nxcompat
else
  echo "SKIP: pas de compilateur MinGW, cas Windows non vérifiés"
fi
[ "$echecs" = 0 ]
