#!/usr/bin/env bash
# The Windows program started, killed with its whole Wine session (wineserver -k), then started again,
# three times in a row, in a Wine prefix of its own, one run at a time. Wine gives the new process the
# process number the killed one had: a lock that named its holder by that number took the new start
# for a live holder, and every start after a kill ended on « … ne répond pas ». The lock now lives in
# the kernel (LockFileEx), dies with its process, and each start must run; a second start beside a
# running one must still bring it forward and leave with status 0.
#
# Takes the self-contained folder of build-windows/ (or $VELMARIN_BUILD_WINDOWS); run by
# outils/tester_windows.sh, or alone after outils/construire_windows.sh.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMARIN_BUILD_WINDOWS:-$racine/build-windows}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
programme=$build/VELMARIN/velmarin.exe
tours=3

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
[ -x "$programme" ] || { echo "Programme absent : $programme (outils/construire_windows.sh)." >&2; exit 1; }

export WINEPREFIX=$build/wine-relances
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The folder's own libraries only, as installed.
export WINEPATH=
# Nothing listens there: the start does not depend on a site.
export VELMARIN_SITE=https://127.0.0.1:9
journal=$build/resultats-relances
rm -rf "$journal"
mkdir -p "$journal"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
  timeout 60 "$wineserver" -w || true
fi
verrou=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/VELMARIN/velmarin.verrou

echecs=0
for tour in $(seq "$tours"); do
  debut=$SECONDS
  "$wine" "$programme" >"$journal/premier-$tour.console" 2>&1 &
  pid=$!
  # Its window shown, and the lock file there: the start is past its lock.
  fenetre=
  for _ in $(seq 240); do
    fenetre=$(xwininfo -root -tree 2>/dev/null | grep -m1 '"VELMARIN"' || true)
    [ -n "$fenetre" ] && [ -f "$verrou" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  if [ -z "$fenetre" ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "  Relance $tour : le programme ne s’est pas ouvert ($(tr -d '\r' <"$journal/premier-$tour.console" | tail -2 | tr '\n' ' '))"
    echecs=$((echecs + 1))
  else
    # A second start beside it: brought forward, status 0; a start that found a "live" stale lock
    # would say that VELMARIN does not answer and leave with status 1.
    statut=0
    timeout 120 "$wine" "$programme" >"$journal/second-$tour.console" 2>&1 || statut=$?
    if [ "$statut" = 0 ] && kill -0 "$pid" 2>/dev/null; then
      echo "  Relance $tour : ouvert, un second lancement l’a ramené au premier plan ($((SECONDS - debut)) s)"
    else
      echo "  Relance $tour : second lancement terminé avec le code $statut ($(tr -d '\r' <"$journal/second-$tour.console" | tail -2 | tr '\n' ' '))"
      echecs=$((echecs + 1))
    fi
  fi
  # Killed outright, with every process of the prefix: nothing runs its end.
  "$wineserver" -k 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
"$wineserver" -k 2>/dev/null || true
echo "Relances après wineserver -k : $((tours - echecs)) sur $tours"
[ "$echecs" = 0 ]
