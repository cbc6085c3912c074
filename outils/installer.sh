#!/usr/bin/env bash
# Installs, only when missing, the Debian packages that building, running and testing need.
# Works as root, or through sudo for a normal user. Quiet unless something goes wrong.
set -euo pipefail

paquets=(
  cmake g++ ninja-build pkg-config git
  lld # every Linux build links with it
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-qpa-plugins libgl-dev libxkbcommon-dev libfontconfig-dev
  qcoro-qt6-dev
  qtkeychain-qt6-dev libsecret-1-0 # the secret store of a remembered device (libsecret loaded at run time)
  dbus gnome-keyring python3-dbusmock # private session buses, a real Secret Service and desktop mocks in tests
  libssl-dev openssl
  libcpp-httplib-dev nlohmann-json3-dev
  libbenchmark-dev
  fonts-material-design-icons-iconfont fonts-dejavu-core fonts-dejavu-extra
  xvfb xauth
  python3-dbusmock dbus-daemon libglib2.0-bin # the demo launcher's notification, on a private bus
  qemu-user # the drawing tests again as an older processor
)
if [ "${VELMARIN_FUZZ:-0}" = 1 ]; then
  paquets+=(clang-14 libclang-rt-14-dev)
fi
# Packaging and its check (outils/verifier_paquet.sh): dpkg-shlibdeps for the package's dependencies,
# the two validators and lintian, and xwininfo/xprop to find the installed program's window.
if [ "${VELMARIN_PAQUET:-0}" = 1 ]; then
  paquets+=(dpkg-dev desktop-file-utils appstream x11-utils lintian)
fi
# The Windows program: MinGW-w64 cross-compilers, Debian's source tools, NSIS, Wine to run it here.
if [ "${VELMARIN_WINDOWS:-0}" = 1 ]; then
  paquets+=(g++-mingw-w64-x86-64-posix dpkg-dev xz-utils ccache nsis wine wine64 x11-utils)
fi

manquants=()
for p in "${paquets[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    manquants+=("$p")
  fi
done
[ ${#manquants[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo_=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_=(sudo)
else
  echo "Il manque des paquets (${manquants[*]}) et ni root ni sudo ne sont disponibles." >&2
  exit 1
fi

echo "Installation des paquets manquants : ${manquants[*]}"
export DEBIAN_FRONTEND=noninteractive
journal=$(mktemp)
if ! { "${sudo_[@]}" apt-get update -qq && \
       "${sudo_[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${manquants[@]}"; } >"$journal" 2>&1; then
  cat "$journal" >&2
  rm -f "$journal"
  exit 1
fi
rm -f "$journal"
