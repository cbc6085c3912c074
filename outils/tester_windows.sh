#!/usr/bin/env bash
# Runs the Windows test binaries of build-windows/ (or $VELMARIN_BUILD_WINDOWS) under Wine, 64-bit,
# headless under Xvfb, in a Wine prefix of their own (build-windows/wine, made on first use), then
# the journey against the demo site and the installer's round trip. Build first with
# outils/construire_windows.sh; the demo site comes from the Linux build (build/, or $VELMARIN_BUILD).
#
# Wine prints nothing of a Windows program's standard output when it is redirected: each binary
# writes its results to a file (-o FILE,txt), shown here.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMARIN_BUILD_WINDOWS:-$racine/build-windows}
build_linux=${VELMARIN_BUILD:-$racine/build}
prefixe=${VELMARIN_WINDOWS_PREFIXE:-/opt/velmarin-windows}
qt=$prefixe/qt-6.4.2
qcoro=$prefixe/qcoro-0.12.0
wine=/usr/lib/wine/wine64 # Debian's "wine" wrapper insists on the 32-bit half, which is not needed

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

[ -x "$wine" ] || { echo "Wine 64 bits est introuvable : VELMARIN_WINDOWS=1 outils/installer.sh l'installe." >&2; exit 1; }
[ -d "$build/tests" ] || { echo "Rien à tester dans $build : construisez d'abord avec outils/construire_windows.sh." >&2; exit 1; }

export WINEPREFIX=${VELMARIN_WINEPREFIX:-$build/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no offer to install Mono or Gecko
resultats=$build/resultats-wine
rm -rf "$resultats"
mkdir -p "$resultats"

# Unix path -> the same file seen from Wine (drive Z: is the Unix root).
windows() { printf 'Z:%s' "${1//\//\\}"; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Préfixe Wine : création dans $WINEPREFIX"
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
  timeout 60 /usr/lib/wine/wineserver -w || true
fi
# The Qt and QCoro libraries where they were built, the MinGW runtime where the compiler keeps it.
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
export WINEPATH="$(windows "$qt/bin");$(windows "$qcoro/bin");$(windows "$runtime");$(windows "$pthread")"

# The user's folders as Windows gives them to the program (seen from Linux).
appdata_unix=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming

reussis=0 echoues=0 ignores=0 binaires_en_echec=()

# Runs one test binary: lance NOM EXE PLATEFORME [variables...]
lance() {
  local nom=$1 exe=$2 plateforme=$3 debut=$SECONDS statut=0
  shift 3
  local sortie=$resultats/$nom.txt
  env "$@" QT_QPA_PLATFORM="$plateforme" LC_ALL=C.UTF-8 \
    timeout 600 "$wine" "$exe" -o "$(windows "$sortie"),txt" >"$resultats/$nom.console" 2>&1 || statut=$?
  local totaux
  totaux=$(grep -E '^Totals: ' "$sortie" 2>/dev/null | tail -1)
  if [ -z "$totaux" ]; then
    echo "  $nom : aucun résultat (code $statut, $((SECONDS - debut)) s)"
    tail -20 "$resultats/$nom.console" | sed 's/^/    /'
    echoues=$((echoues + 1))
    binaires_en_echec+=("$nom")
    return
  fi
  local r e i
  read -r r e i < <(sed -E 's/^Totals: ([0-9]+) passed, ([0-9]+) failed, ([0-9]+) skipped.*/\1 \2 \3/' <<<"$totaux")
  reussis=$((reussis + r)) echoues=$((echoues + e)) ignores=$((ignores + i))
  echo "  $nom ($plateforme) : $r réussis, $e échoués, $i ignorés ($((SECONDS - debut)) s)"
  if [ "$e" != 0 ] || [ "$statut" != 0 ]; then
    grep -E -A4 '^FAIL!|^QFATAL' "$sortie" | sed 's/^/    /' | head -60
    binaires_en_echec+=("$nom")
  fi
}
