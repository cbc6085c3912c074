#!/usr/bin/env bash
# The journey from the space code to the revealed number and back to logout, walked with the
# keyboard alone while the Orca screen reader listens (Xvfb, the AT-SPI bus, the demo site);
# prints what Orca said at each step. Needs a build (./outils/construire.sh) and the packages
# at-spi2-core python3-pyatspi orca dbus-x11 xvfb xdotool. Not part of CI: Orca takes about a
# minute and depends on timing.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMARIN_BUILD:-$racine/build}
# VELMARIN_JOURNAUX=<folder> keeps Orca's debug log, the program's and the site's there.
if [ -n "${VELMARIN_JOURNAUX:-}" ]; then
  travail=$VELMARIN_JOURNAUX
  mkdir -p "$travail"
else
  travail=$(mktemp -d)
  trap 'rm -rf "$travail"' EXIT
fi
dbus-run-session -- /usr/bin/python3 "$racine/outils/parcours_lecteur_ecran.py" --build "$build" --travail "$travail"
