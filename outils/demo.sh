#!/usr/bin/env bash
# Starts the local demo site, opens the window against it, and stops the site when the window
# closes. Extra arguments go to the site, for example: --mise-a-jour imposer-session.
# Installed, this script is velmarin-demo and finds both programs beside itself; in the source tree
# VELMARIN_BUILD chooses the build folder (build/ by default). VELMARIN_DEMO_PORT gives the port (8443).
set -euo pipefail
ici=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
if [ -z "${VELMARIN_BUILD:-}" ] && [ -x "$ici/velmarin-site-demo" ] && [ -x "$ici/velmarin" ]; then
  build=$ici
  conseil=
else
  build=${VELMARIN_BUILD:-$(dirname "$ici")/build}
  conseil=" Construisez d’abord avec ./outils/construire.sh."
fi
port=${VELMARIN_DEMO_PORT:-8443}
site=$build/velmarin-site-demo
programme=$build/velmarin

for executable in "$site" "$programme"; do
  if [ ! -x "$executable" ]; then
    echo "Introuvable : $executable.$conseil" >&2
    exit 1
  fi
done

journal=$(mktemp)
pid_site=
arreter_site() {
  if [ -n "$pid_site" ] && kill -0 "$pid_site" 2>/dev/null; then
    kill -TERM "$pid_site" 2>/dev/null || true
    wait "$pid_site" 2>/dev/null || true
  fi
  rm -f "$journal"
}
trap arreter_site EXIT
trap 'exit 130' INT TERM HUP

"$site" --port "$port" "$@" >"$journal" 2>&1 &
pid_site=$!

# The site prints "Le site écoute" once its port accepts connections.
pret=false
for _ in $(seq 300); do
  if grep -q '^Le site écoute' "$journal"; then
    pret=true
    break
  fi
  if ! kill -0 "$pid_site" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ "$pret" != true ] && grep -q 'n’a pas pu être ouvert' "$journal"; then
  # The port is taken, most likely by the demo already open: the program, started again, brings that
  # demo's window to the front and leaves (one window per user).
  echo "Le port $port est déjà pris, sans doute par la démonstration déjà ouverte : sa fenêtre est ramenée au premier plan."
  autorite=${XDG_DATA_HOME:-$HOME/.local/share}/velmarin-site-demo/autorite.pem
  pid_site=
  VELMARIN_SITE="https://127.0.0.1:$port" VELMARIN_CERTIFICATS="$autorite" "$programme"
  exit $?
fi
if [ "$pret" != true ]; then
  cat "$journal" >&2
  echo "Le site de démonstration n’a pas démarré." >&2
  exit 1
fi

cat "$journal"
adresse=$(sed -n 's/^  Adresse : //p' "$journal")
autorite=$(sed -n 's/^  Autorité de certification : //p' "$journal")

# Started from the desktop's menu, nobody sees the lines above: the codes go to a desktop notification
# too (freedesktop Notifications), which stays until closed. Without gdbus, a session bus or a
# notification service, the lines above are all there is. In the background, so that a slow service
# never delays the window.
gvariant() { # a GVariant text string
  local texte=${1//\\/\\\\}
  texte=${texte//\'/\\\'}
  printf "'%s'" "${texte//$'\n'/\\n}"
}
codes=$(sed -n '/^Codes à essayer/,/^$/{/^Codes à essayer/d;/^$/d;s/^  //;p}' "$journal")
if [ -n "$codes" ] && command -v gdbus >/dev/null 2>&1; then
  # The icon and desktop entry are named after the application id (VELMARIN_ID_APPLICATION in CMake).
  id=fr.velmarin.Velmarin
  gdbus call --session --timeout 10 --dest org.freedesktop.Notifications \
    --object-path /org/freedesktop/Notifications --method org.freedesktop.Notifications.Notify \
    "$(gvariant VELMARIN)" "uint32 0" "$(gvariant "$id")" \
    "$(gvariant "Démonstration VELMARIN : codes à essayer")" \
    "$(gvariant "$codes"$'\n'"Tout est fictif.")" \
    "@as []" "{'desktop-entry': <$(gvariant "$id")>}" "int32 0" >/dev/null 2>&1 &
fi

echo
echo "Ouverture de la fenêtre ; le site s’arrêtera quand elle sera fermée."
VELMARIN_SITE="$adresse" VELMARIN_CERTIFICATS="$autorite" "$programme"
