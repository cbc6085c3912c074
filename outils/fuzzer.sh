#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ (or $VELMARIN_BUILD_FUZZ) and runs
# each for VELMARIN_FUZZ_DUREE seconds (30 by default), as many at once as there are cores, starting
# from the committed seed corpus. New inputs go to build-fuzz/corpus/, never into the repository.
# Prints the executions per target; fails when a target crashes, hangs or breaks its property (the
# input is kept in build-fuzz/trouvailles/). Extra arguments go to every libFuzzer run.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMARIN_BUILD_FUZZ:-$racine/build-fuzz}
duree=${VELMARIN_FUZZ_DUREE:-30}
compilateur=${VELMARIN_CLANG:-clang++-14}

# The fuzz project sets its own optimisation and keeps assertions: no build type of its own.
VELMARIN_BUILD=$build VELMARIN_SOURCES=$racine/fuzz "$racine/outils/construire.sh" \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER="$compilateur"

# Two targets write a session file for every input: on tmpfs that costs no disk flush.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
# A property broken or a leak must stop the run with the stack, like a crash.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

mkdir -p "$build/trouvailles" "$build/journaux"
lancer() {
  local cible=$1
  shift
  local dictionnaire=()
  [ -f "$racine/fuzz/dictionnaires/$cible.dict" ] && dictionnaire=(-dict="$racine/fuzz/dictionnaires/$cible.dict")
  mkdir -p "$build/corpus/$cible"
  "$build/$cible" -max_total_time="$duree" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/trouvailles/$cible-" "${dictionnaire[@]}" "$@" \
    "$build/corpus/$cible" "$racine/fuzz/corpus/$cible" >"$build/journaux/$cible.txt" 2>&1
}

cibles=()
for source in "$racine"/fuzz/fuzz_*.cpp; do
  cibles+=("$(basename "$source" .cpp)")
done
declare -A processus
for cible in "${cibles[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
    wait -n || true
  done
  lancer "$cible" "$@" &
  processus[$cible]=$!
done

echec=0
: >"$build/bilan.txt"
for cible in "${cibles[@]}"; do
  if wait "${processus[$cible]}"; then
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/journaux/$cible.txt")
    echo "$cible : ${executions:-?} exécutions en $duree s" | tee -a "$build/bilan.txt"
  else
    echec=1
    echo "$cible : ÉCHEC (journal : $build/journaux/$cible.txt)" | tee -a "$build/bilan.txt" >&2
    grep -E 'Propriété violée|ERROR|SUMMARY|^    #[0-9]+ ' "$build/journaux/$cible.txt" | head -30 >&2 || true
    ls "$build/trouvailles/$cible-"* >&2 2>/dev/null || true
  fi
done
exit $echec
