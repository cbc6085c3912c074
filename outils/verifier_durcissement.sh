#!/usr/bin/env bash
# Checks that each given program was built hardened, by reading its headers and symbols (what
# Debian's hardening-check reads), and fails naming every missing protection.
#   outils/verifier_durcissement.sh BINAIRE...
# ELF (Linux): position-independent executable, full RELRO (GNU_RELRO segment and BIND_NOW), stack
# protector (__stack_chk_fail imported), _FORTIFY_SOURCE (at least one __*_chk function imported: calls
# whose sizes the compiler cannot see stay plain even then), control-flow protection (endbr64 where
# indirect calls land). PE (Windows): ASLR with high entropy, DEP (NX), stack protector
# (__stack_chk_fail imported from libssp). Works on stripped binaries: only dynamic symbols are read.
set -euo pipefail

echouer_total=0

verifier_elf() {
  local binaire=$1 manque=()
  local entete segments dynamique symboles
  entete=$(readelf -hW "$binaire")
  segments=$(readelf -lW "$binaire")
  dynamique=$(readelf -dW "$binaire")
  symboles=$(readelf --dyn-syms -W "$binaire" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }' | sort -u)

  grep -q 'Type: *DYN' <<<"$entete" && grep -q 'INTERP' <<<"$segments" || manque+=("PIE")
  grep -q 'GNU_RELRO' <<<"$segments" || manque+=("RELRO")
  grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamique" || manque+=("BIND_NOW")
  grep -qx '__stack_chk_fail' <<<"$symboles" || manque+=("protection de la pile")
  local verifiees
  verifiees=$(grep -E '^__[a-z0-9_]+_chk$' <<<"$symboles" | grep -v '^__stack_chk_fail$' || true)
  [ -n "$verifiees" ] || manque+=("_FORTIFY_SOURCE")
  # Debian's C start files carry no CET property note, so the linked program never has one: look at
  # the code instead. main, which the C library calls through a pointer, must open with endbr64.
  local entree principal
  entree=$(awk '/Entry point address/ { print $4 }' <<<"$entete")
  principal=$(objdump -d --start-address="$entree" --stop-address=$((entree + 64)) "$binaire" \
                | awk '/(lea .*\(%rip\)|mov +\$0x[0-9a-f]+),%rdi/ { if ($0 ~ /#/) print $(NF - 1); else { sub(/.*\$0x/, ""); sub(/,%rdi.*/, ""); print } exit }')
  if [ -z "$principal" ] || ! objdump -d --start-address=$((16#$principal)) --stop-address=$((16#$principal + 4)) \
       "$binaire" | grep -q 'endbr64'; then
    manque+=("protection du flot de contrôle (endbr64 à l’entrée de main)")
  fi
  rapporter "$binaire" "PIE, RELRO, BIND_NOW, pile, FORTIFY ($(wc -w <<<"$verifiees") fonctions vérifiées), endbr64" "${manque[@]}"
}

verifier_pe() {
  local binaire=$1 manque=() objdump
  objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
  local entete
  entete=$("$objdump" -p "$binaire")
  local caracteristiques
  caracteristiques=$(awk '/^DllCharacteristics/ { print $2 }' <<<"$entete")
  local valeur=$((16#${caracteristiques:-0}))
  (( valeur & 0x0020 )) || manque+=("HIGH_ENTROPY_VA")
  (( valeur & 0x0040 )) || manque+=("DYNAMIC_BASE (ASLR)")
  (( valeur & 0x0100 )) || manque+=("NX_COMPAT (DEP)")
  # The import tables: one "DLL Name:" line, then its functions.
  awk '/DLL Name:/ { dll = tolower($3) } $NF == "__stack_chk_fail" { print dll }' <<<"$entete" \
    | grep -q '^libssp' || manque+=("protection de la pile (__stack_chk_fail de libssp)")
  rapporter "$binaire" "ASLR 64 bits, DEP, pile" "${manque[@]}"
}

rapporter() {
  local binaire=$1 present=$2
  shift 2
  if [ $# -eq 0 ]; then
    echo "Durci : $(basename "$binaire") ($present)"
  else
    local liste
    liste=$(printf '%s, ' "$@")
    echo "NON DURCI : $binaire : il manque ${liste%, }" >&2
    echouer_total=1
  fi
}

[ $# -gt 0 ] || { echo "Usage : $0 BINAIRE..." >&2; exit 2; }
for binaire in "$@"; do
  [ -f "$binaire" ] || { echo "Introuvable : $binaire" >&2; echouer_total=1; continue; }
  case $(head -c 4 "$binaire" | od -An -tx1 | tr -d ' \n') in
    7f454c46) verifier_elf "$binaire" ;;
    4d5a*) verifier_pe "$binaire" ;;
    *) echo "Ni ELF ni PE : $binaire" >&2; echouer_total=1 ;;
  esac
done
exit "$echouer_total"
