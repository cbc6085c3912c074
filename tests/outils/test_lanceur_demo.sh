#!/usr/bin/env bash
# The demo launcher (velmarin-demo) shows the codes to try where a person who started it from the menu
# looks: in a desktop notification when a notification service answers (python3-dbusmock's
# notification_daemon on a private session bus), and printed as before, the window opening all the
# same, when none does (no service, a service that never answers, no session bus). Its manual page
# lists the codes the site gives.
# Usage: test_lanceur_demo.sh LANCEUR DOSSIER_DES_PROGRAMMES ID_APPLICATION MANUEL
set -uo pipefail
python=/usr/bin/python3 # Debian's, where python3-dbusmock lives

# One case, run inside its own session bus (or none): cas MODE DOSSIER.
if [ "${1:-}" = --cas ]; then
  mode=$2 dossier=$3 lanceur=$4 build=$5
  mock=
  case $mode in
  service)
    "$python" -m dbusmock --template notification_daemon -l "$dossier/appels.txt" >/dev/null 2>&1 &
    mock=$!
    ;;
  muet)
    # A service that takes the call and never answers.
    "$python" -m dbusmock -l "$dossier/appels.txt" org.freedesktop.Notifications \
      /org/freedesktop/Notifications org.freedesktop.Notifications >/dev/null 2>&1 &
    mock=$!
    ;;
  esac
  if [ -n "$mock" ]; then
    gdbus wait --session --timeout 20 org.freedesktop.Notifications || { echo "le service simulé ne démarre pas"; exit 1; }
    if [ "$mode" = muet ]; then
      gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
        --method org.freedesktop.DBus.Mock.AddMethod org.freedesktop.Notifications Notify 'susssasa{sv}i' u \
        'import time; time.sleep(60)' >/dev/null || { echo "Notify muet non ajouté"; exit 1; }
    fi
  fi
  mkdir -p "$dossier/maison" "$dossier/execution"
  chmod 700 "$dossier/execution"
  env HOME="$dossier/maison" XDG_DATA_HOME="$dossier/maison/.local/share" XDG_CONFIG_HOME="$dossier/maison/.config" \
    XDG_CACHE_HOME="$dossier/maison/.cache" XDG_RUNTIME_DIR="$dossier/execution" QT_QPA_PLATFORM=offscreen \
    VELMARIN_BUILD="$build" VELMARIN_DEMO_PORT=0 "$lanceur" >"$dossier/sortie.txt" 2>&1 &
  lanceur_pid=$!
  # The window's program, once the launcher starts it (in the silent case, the call still waiting).
  programme=
  for _ in $(seq 600); do
    programme=$(pgrep -P "$lanceur_pid" -x velmarin || true)
    [ -n "$programme" ] && break
    kill -0 "$lanceur_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ "$mode" = muet ] && [ -n "$programme" ] && ! pgrep -P "$lanceur_pid" -x gdbus >/dev/null; then
    echo "la fenêtre n’a été ouverte qu’une fois l’appel au service fini"
  fi
  if [ -n "$mock" ]; then
    for _ in $(seq 100); do
      grep -q ' Notify ' "$dossier/appels.txt" 2>/dev/null && break
      sleep 0.1
    done
  fi
  if [ -n "$programme" ] && kill -0 "$programme" 2>/dev/null; then
    kill -TERM "$programme"
  else
    echo "la fenêtre n’a pas été ouverte, ou s’est fermée : $(cat "$dossier/sortie.txt")"
  fi
  wait "$lanceur_pid"
  echo "lanceur : $?" >"$dossier/statut.txt"
  [ -z "$mock" ] || kill "$mock"
  exit 0
fi

lanceur=$1 build=$2 id=$3 manuel=$4
racine=$(mktemp -d)
trap 'rm -rf "$racine"' EXIT
echecs=0
echouer() {
  echo "FAIL: $*"
  echecs=$((echecs + 1))
}
"$python" -c 'import dbusmock' || { echo "FAIL: python3-dbusmock manque (outils/installer.sh)"; exit 1; }

# The codes of a printed "Codes à essayer" block: every number of four digits or more.
codes_de() { sed -n '/^Codes à essayer/,/^$/p' "$1" | grep -oE '[0-9]{4,}' | sort -u; }

titre=$'Démonstration VELMARIN\u00a0: codes à essayer'
for mode in service sans-service muet sans-bus; do
  dossier=$racine/$mode
  mkdir -p "$dossier"
  if [ "$mode" = sans-bus ]; then
    remarques=$(env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY "$0" --cas "$mode" "$dossier" "$lanceur" "$build" 2>&1)
  else
    remarques=$(dbus-run-session -- "$0" --cas "$mode" "$dossier" "$lanceur" "$build" 2>&1 | grep -v '^dbus-daemon\[')
  fi
  [ -z "$remarques" ] || echouer "$mode : $remarques"
  grep -q '^lanceur : 143$\|^lanceur : 0$' "$dossier/statut.txt" 2>/dev/null \
    || echouer "$mode : $(cat "$dossier/statut.txt" 2>/dev/null || echo 'lanceur sans statut')"
  # As before, whatever the notification did: the codes printed, and nothing of gdbus's own output.
  codes_de "$dossier/sortie.txt" >"$dossier/codes.txt"
  [ -s "$dossier/codes.txt" ] || echouer "$mode : aucun code affiché : $(cat "$dossier/sortie.txt")"
  if grep -qE 'GDBus|^Error|uint32' "$dossier/sortie.txt"; then
    echouer "$mode : la sortie montre l’appel : $(grep -E 'GDBus|^Error|uint32' "$dossier/sortie.txt")"
  fi
  case $mode in
  service)
    # dbusmock logs: Notify "app" id "icon" "summary" "body…" [actions] {hints} timeout (the body on
    # several lines).
    appel=$(sed -n '/ Notify /,$p' "$dossier/appels.txt")
    [ "$(grep -c ' Notify ' <<<"$appel")" = 1 ] || echouer "service : pas exactement une notification : $appel"
    grep -qF "Notify \"VELMARIN\" 0 \"$id\" \"$titre\" \"" <<<"$appel" || echouer "service : en-tête : $appel"
    grep -qF "{\"desktop-entry\": \"$id\"} 0" <<<"$appel" || echouer "service : indications ou durée : $appel"
    corps=$(sed -E '1s/^.* Notify "[^"]*" [0-9]+ "[^"]*" "[^"]*" "//' <<<"$appel")
    while read -r code; do
      grep -q "$code" <<<"$corps" || echouer "service : code $code absent de la notification : $corps"
    done <"$dossier/codes.txt"
    # Each line of the printed block, member lines with their indent, is a line of the body.
    while IFS= read -r ligne; do
      grep -qxF "${ligne#  }" <<<"$corps" || echouer "service : ligne absente de la notification : « $ligne »"
    done < <(sed -n '/^Codes à essayer/,/^$/{/^Codes à essayer/d;/^$/d;p}' "$dossier/sortie.txt")
    ;;
  muet)
    grep -q ' Notify ' "$dossier/appels.txt" || echouer "muet : le lanceur n’a rien demandé au service"
    ;;
  esac
done

# The manual page lists the same codes as the site.
diff <(sed -n '/^\.SH CODES/,/^\.SH [^C]/p' "$manuel" | grep -oE '[0-9]{4,}' | sort -u) "$racine/service/codes.txt" \
  >"$racine/manuel.diff" || echouer "la page de manuel et le site ne donnent pas les mêmes codes : $(cat "$racine/manuel.diff")"

if [ "$echecs" -gt 0 ]; then
  echo "$echecs échec(s)"
  exit 1
fi
echo "Lanceur de démonstration : notification avec les codes, repli sans service, page de manuel : conformes"
