#!/usr/bin/env bash
# The slices of a test binary (tests/tranche_de_test.cmake) together run each of its rows exactly once,
# pass tags with spaces and accents whole, and fail when the binary fails, lists nothing for a slice or
# lists a tag they cannot pass on. The binary is a small script that answers -datatags as QtTest does
# and records the rows it is asked to run.
set -uo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/tranche_de_test.cmake
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
faux=$dossier/faux
cat >"$faux" <<'SH'
#!/bin/sh
if [ "$1" = -datatags ]; then cat "$LIGNES"; exit 0; fi
for rangee in "$@"; do printf '%s\n' "$rangee" >>"$JOURNAL"; done
exit "${CODE:-0}"
SH
chmod +x "$faux"
cat >"$dossier/lignes" <<'L'
TestFaux simple
TestFaux tableau premier
TestFaux tableau deuxième, avec virgule
TestFaux tableau limite : 2000 ms + corps
TestFaux autre
TestFaux dernier a
TestFaux dernier b
L
attendu=$(printf '%s\n' simple "tableau:premier" "tableau:deuxième, avec virgule" "tableau:limite : 2000 ms + corps" \
  autre "dernier:a" "dernier:b" | sort)

echecs=0
echec() { echo "FAIL: $1"; echecs=$((echecs + 1)); }
tranche() { # tranche K N : runs one slice, its exit status
  LIGNES=$dossier/lignes JOURNAL=$dossier/journal cmake -DPROGRAMME="$faux" -DTRANCHE="$1" -DTRANCHES="$2" \
    -P "$script" >"$dossier/sortie" 2>&1
}

for tranches in 1 2 3 7; do
  : >"$dossier/journal"
  for k in $(seq "$tranches"); do
    tranche "$k" "$tranches" || echec "$tranches tranches : la tranche $k échoue : $(cat "$dossier/sortie")"
  done
  if [ "$(sort "$dossier/journal")" = "$attendu" ]; then
    echo "PASS: $tranches tranches : chaque rangée une fois"
  else
    echec "$tranches tranches : rangées lancées : $(tr '\n' '|' <"$dossier/journal")"
  fi
done

# refus NOM ATTENDU_DANS_LA_SORTIE K N: the slice must fail, saying why.
refus() {
  if tranche "$3" "$4"; then
    echec "$1 : la tranche réussit"
  elif ! grep -q -- "$2" "$dossier/sortie"; then
    echec "$1 : sortie sans « $2 » : $(cat "$dossier/sortie")"
  else
    echo "PASS: $1"
  fi
}
CODE=3 refus "binaire en échec" "code 3" 1 2
refus "tranche vide" "est vide" 8 8
printf 'TestFaux tableau a;b\n' >>"$dossier/lignes"
refus "point-virgule" "ne sait pas transmettre" 1 2
[ "$echecs" = 0 ]
