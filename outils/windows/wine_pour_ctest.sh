#!/usr/bin/env bash
# The cross build's CMAKE_CROSSCOMPILING_EMULATOR (tests/CMakeLists.txt): CTest starts each Windows test
# binary through it, under Wine 64-bit.
#   wine_pour_ctest.sh PROGRAMME.exe [arguments...]
# Wine shows nothing of a Windows program's standard output when it is redirected: the QtTest binary
# writes its results to a file (-o FICHIER,txt), printed here once it ends, then Wine's console. The
# status is the program's. WINEPATH gets the Qt, QCoro and MinGW libraries unless the caller set it;
# WINEPREFIX and DISPLAY come from the caller (outils/tester_windows.sh). With VELMARIN_RESULTATS_WINE,
# each binary's results and console stay in that folder.
set -uo pipefail
wine=/usr/lib/wine/wine64 # Debian's "wine" wrapper insists on the 32-bit half, which is not needed
programme=$1
shift

# Unix path -> the same file seen from Wine (drive Z: is the Unix root).
windows() { printf 'Z:%s' "${1//\//\\}"; }

if [ -z "${WINEPATH:-}" ]; then
  prefixe=${VELMARIN_WINDOWS_PREFIXE:-/opt/velmarin-windows}
  runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  pthread=$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
  export WINEPATH="$(windows "$prefixe/qt-6.4.2/bin");$(windows "$prefixe/qcoro-0.12.0/bin");$(windows "$runtime");$(windows "$pthread")"
fi
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=} # no offer to install Mono or Gecko

nom=$(basename "$programme" .exe)
if [ -n "${VELMARIN_RESULTATS_WINE:-}" ]; then
  dossier=$VELMARIN_RESULTATS_WINE
  mkdir -p "$dossier"
  # A slice or a chosen function of the binary: files of its own.
  [ $# -gt 0 ] && nom=$nom-$$
else
  dossier=$(mktemp -d)
  trap 'rm -rf "$dossier"' EXIT
fi
sortie=$dossier/$nom.txt
console=$dossier/$nom.console
rm -f "$sortie"
statut=0
"$wine" "$programme" -o "$(windows "$sortie"),txt" "$@" >"$console" 2>&1 || statut=$?
[ -f "$sortie" ] && cat "$sortie"
cat "$console"
exit "$statut"
