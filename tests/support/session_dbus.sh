#!/usr/bin/env bash
# Runs a test inside a private D-Bus session of its own, with HOME and the XDG folders in a temporary
# folder, so that no real keyring or desktop service is ever touched.
#   session_dbus.sh [--trousseau] [--systeme] -- COMMAND [ARGS...]
# The bus has no service directory: nothing is started on demand. With --trousseau,
# gnome-keyring-daemon serves the Secret Service, its login collection created and unlocked with a
# test password; without it, the bus has no secret store at all. With --systeme, a second private bus
# stands for the system bus (DBUS_SYSTEM_BUS_ADDRESS), for a logind the test mocks itself.
set -euo pipefail

trousseau=0
systeme=0
while [ $# -gt 0 ]; do
  case "$1" in
    --trousseau) trousseau=1; shift ;;
    --systeme) systeme=1; shift ;;
    --) shift; break ;;
    *) echo "session_dbus.sh : option inconnue $1" >&2; exit 2 ;;
  esac
done

dossier=$(mktemp -d "${TMPDIR:-/tmp}/velmarin-dbus.XXXXXX")
trap 'rm -rf "$dossier"' EXIT
mkdir -p -m 700 "$dossier/home" "$dossier/runtime"
cat >"$dossier/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$dossier/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

sed -e 's|<type>session</type>|<type>system</type>|' -e "s|unix:dir=$dossier/runtime|unix:path=$dossier/systeme.sock|" \
  "$dossier/bus.conf" >"$dossier/systeme.conf"
export VELMARIN_BUS_SYSTEME=$([ "$systeme" = 1 ] && echo "unix:path=$dossier/systeme.sock" || echo "")
export VELMARIN_CONF_SYSTEME="$dossier/systeme.conf"

export HOME="$dossier/home" XDG_RUNTIME_DIR="$dossier/runtime" XDG_DATA_HOME="$dossier/home/.local/share"
export XDG_CONFIG_HOME="$dossier/home/.config" XDG_CACHE_HOME="$dossier/home/.cache"
export VELMARIN_TROUSSEAU=$([ "$trousseau" = 1 ] && echo present || echo absent)
unset DBUS_SESSION_BUS_PID GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

# Inside the session: the keyring first when asked for, then the test; the keyring daemon is ended by
# its own id once the test is over.
interieur='
set -u
demon=
bus_systeme=
if [ -n "$VELMARIN_BUS_SYSTEME" ]; then
  dbus-daemon --config-file="$VELMARIN_CONF_SYSTEME" --nofork >/dev/null 2>&1 &
  bus_systeme=$!
  for _ in $(seq 100); do
    [ -S "${VELMARIN_BUS_SYSTEME#unix:path=}" ] && break
    sleep 0.05
  done
  export DBUS_SYSTEM_BUS_ADDRESS="$VELMARIN_BUS_SYSTEME"
fi
if [ "$VELMARIN_TROUSSEAU" = present ]; then
  printf "%s" "mot-de-passe-de-test" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  demon=$!
  for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
      break
    fi
    sleep 0.05
  done
fi
"$@"
statut=$?
[ -n "$demon" ] && kill "$demon" 2>/dev/null && wait "$demon" 2>/dev/null
[ -n "$bus_systeme" ] && kill "$bus_systeme" 2>/dev/null && wait "$bus_systeme" 2>/dev/null
exit $statut
'
statut=0
dbus-run-session --config-file="$dossier/bus.conf" -- bash -c "$interieur" session_dbus "$@" || statut=$?
exit $statut
