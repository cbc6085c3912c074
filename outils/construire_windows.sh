#!/usr/bin/env bash
# Builds the Windows program on this Debian machine, with MinGW-w64.
#
# Qt 6.4.2 (qtbase only) and QCoro are built for Windows once per machine, from Debian's own source
# packages, into a fixed prefix outside the checkout: $VELMARIN_WINDOWS_PREFIXE, /opt/velmarin-windows
# by default. They need about 2 GB while Qt builds (sources and objects, removed afterwards) and
# 100 MB once installed. A stamp file holding the hash of the build options marks a finished install:
# a half-finished one, or one made with other options, is built again.
# Then the program is cross-built into build-windows/ (or $VELMARIN_BUILD_WINDOWS), its self-contained
# folder is laid out in build-windows/VELMARIN and, unless --sans-installateur, its NSIS installer made.
#
#   outils/construire_windows.sh [--preparer | --dependances-seules] [--sans-installateur] [options CMake...]
#
# --preparer installs the packages and the source lists and stops: what needs apt, so that the rest
# can run beside other work that uses apt.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
prefixe=${VELMARIN_WINDOWS_PREFIXE:-/opt/velmarin-windows}
build=${VELMARIN_BUILD_WINDOWS:-$racine/build-windows}
chaine=$racine/outils/windows/mingw-w64-x86_64.cmake
qt=$prefixe/qt-6.4.2
qcoro=$prefixe/qcoro-0.12.0
sources=$prefixe/sources
cibles=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

preparer=0
dependances_seules=0
installateur=1
options_cmake=()
for a in "$@"; do
  case $a in
    --preparer) preparer=1 ;;
    --dependances-seules) dependances_seules=1 ;;
    --sans-installateur) installateur=0 ;;
    *) options_cmake+=("$a") ;;
  esac
done

duree() { local s=$(( SECONDS - $1 )); printf '%d min %02d s' $((s / 60)) $((s % 60)); }

sudo_=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "Construire pour Windows demande root ou sudo (paquets, $prefixe)." >&2; exit 1; }
  sudo_=(sudo)
fi
# The prefix belongs to whoever builds: root once makes it, nothing after needs root.
if ! mkdir -p "$prefixe" 2>/dev/null || [ ! -w "$prefixe" ]; then
  "${sudo_[@]}" mkdir -p "$prefixe"
  "${sudo_[@]}" chown "$(id -u):$(id -g)" "$prefixe"
fi

# Debian's source packages: bookworm's for Qt; for QCoro, the next release's source only (bookworm's
# qcoro source cannot be fetched: its original tarball is missing from the archive). The entries are
# deb-src only and the next release is pinned away, so no binary package ever comes from it.
preparer_sources_debian() {
  local liste=/etc/apt/sources.list.d/velmarin-windows-sources.sources
  local pin=/etc/apt/preferences.d/velmarin-windows-trixie
  if [ ! -f "$liste" ] || [ ! -f "$pin" ]; then
    echo "Ajout des sources Debian (deb-src bookworm, deb-src trixie) pour Qt et QCoro"
    "${sudo_[@]}" tee "$liste" >/dev/null <<'FIN'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
FIN
    "${sudo_[@]}" tee "$pin" >/dev/null <<'FIN'
Package: *
Pin: release n=trixie
Pin-Priority: -1
FIN
    "${sudo_[@]}" apt-get update -qq
  fi
}

# Fetches a Debian source package's files into $sources/$1 (apt-get source, without unpacking).
telecharger_source() {
  local dossier=$sources/$1 paquet=$2
  mkdir -p "$dossier"
  ( cd "$dossier" && apt-get source -qq --download-only "$paquet" ) 2>&1 \
    | grep -v 'unsandboxed as root' || true
}

# What a build depends on: the source package, the options and the toolchain file.
empreinte_de() { printf '%s\n' "$@" | cat - "$chaine" | sha256sum | cut -c1-16; }

# --- Qt for Windows ---------------------------------------------------------------------------------
options_qt=(
  -xplatform win32-g++ -qt-host-path /usr -release -shared
  -nomake examples -nomake tests
  -no-opengl -no-vulkan -no-dbus -no-icu -no-openssl -schannel -no-pkg-config
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion
  -no-feature-sql -no-feature-printsupport -no-feature-concurrent -no-feature-xml
  -no-feature-androiddeployqt -no-feature-zstd -no-feature-brotli
  # Not direct2d: the windows platform plugin's DirectWrite font database is only built with it.
  # Debian's source lacks the third-party wintab headers the tablet support needs.
  -no-feature-tabletevent
)
empreinte_qt=$(empreinte_de qt6-base/bookworm "${options_qt[@]}")

construire_qt() {
  local debut=$SECONDS
  if [ "$(cat "$qt/.velmarin-empreinte" 2>/dev/null)" = "$empreinte_qt" ]; then
    echo "Qt 6.4.2 pour Windows : déjà construit dans $qt, réutilisé"
    return
  fi
  # A build stopped halfway with the same options goes on where it stopped.
  local configure=1
  if [ "$(cat "$sources/qtbase-build/.velmarin-empreinte" 2>/dev/null)" = "$empreinte_qt" ]; then
    echo "Qt 6.4.2 pour Windows : reprise de la construction commencée dans $sources/qtbase-build"
    configure=0
  else
    echo "Qt 6.4.2 pour Windows : construction dans $qt (40 à 50 min sur 2 cœurs libres, journal : $sources/qt.log)"
    rm -rf "$qt" "$sources/qtbase" "$sources/qtbase-build" "$sources/qt.log"
    telecharger_source qtbase qt6-base/bookworm
    local dsc
    dsc=$(ls "$sources"/qtbase/qt6-base_6.4.2*.dsc | head -1)
    # The archive's signing keys are not in a default keyring: apt already checked the files' hashes.
    dpkg-source -x "$dsc" "$sources/qtbase/src" >/dev/null 2>&1
    mkdir -p "$sources/qtbase-build"
    # Qt's generated toolchain file loads the one Qt was configured with: keep it in the prefix, not
    # in this checkout, so the install serves any checkout.
    install -D -m 644 "$chaine" "$prefixe/mingw-w64-x86_64.cmake"
  fi
  # Every step chained with &&: errexit does not apply inside a subshell followed by ||.
  (
    cd "$sources/qtbase-build" &&
    if [ "$configure" = 1 ]; then
      nice -n 5 "$sources/qtbase/src/configure" -prefix "$qt" "${options_qt[@]}" -- -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$prefixe/mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache &&
      echo "$empreinte_qt" > .velmarin-empreinte
    fi &&
    nice -n 5 cmake --build . --parallel "$cibles" &&
    cmake --install .
  ) >>"$sources/qt.log" 2>&1 || { tail -40 "$sources/qt.log" >&2; echo "Échec de la construction de Qt pour Windows (journal : $sources/qt.log)" >&2; exit 1; }
  echo "$empreinte_qt" > "$qt/.velmarin-empreinte"
  rm -rf "$sources/qtbase-build" "$sources/qtbase/src"
  echo "Qt 6.4.2 pour Windows : construit en $(duree "$debut")"
}

# --- QCoro for Windows ------------------------------------------------------------------------------
# Core and Network only: the program uses nothing else of QCoro.
options_qcoro=(-DBUILD_SHARED_LIBS=ON -DUSE_QT_VERSION=6 -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_BUILD_TESTING=OFF
               -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF
               -DQCORO_WITH_QTTEST=OFF -DCMAKE_BUILD_TYPE=Release)
empreinte_qcoro=$(empreinte_de qcoro/trixie "$empreinte_qt" "${options_qcoro[@]}")

construire_qcoro() {
  local debut=$SECONDS
  if [ "$(cat "$qcoro/.velmarin-empreinte" 2>/dev/null)" = "$empreinte_qcoro" ]; then
    echo "QCoro 0.12.0 pour Windows : déjà construit dans $qcoro, réutilisé"
    return
  fi
  echo "QCoro 0.12.0 pour Windows : construction dans $qcoro"
  rm -rf "$qcoro" "$sources/qcoro"
  telecharger_source qcoro qcoro/trixie
  local archive
  archive=$(ls "$sources"/qcoro/qcoro_0.12.0.orig.tar.* 2>/dev/null | head -1)
  [ -n "$archive" ] || { echo "La source de QCoro 0.12.0 n'a pas pu être téléchargée." >&2; exit 1; }
  mkdir -p "$sources/qcoro/src"
  tar -xf "$archive" -C "$sources/qcoro/src" --strip-components=1
  (
    nice -n 5 cmake -S "$sources/qcoro/src" -B "$sources/qcoro/build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$qcoro" \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "${options_qcoro[@]}" &&
    nice -n 5 cmake --build "$sources/qcoro/build" --parallel "$cibles" &&
    cmake --install "$sources/qcoro/build"
  ) >"$sources/qcoro.log" 2>&1 || { tail -40 "$sources/qcoro.log" >&2; echo "Échec de la construction de QCoro pour Windows (journal : $sources/qcoro.log)" >&2; exit 1; }
  echo "$empreinte_qcoro" > "$qcoro/.velmarin-empreinte"
  rm -rf "$sources/qcoro/build" "$sources/qcoro/src"
  echo "QCoro 0.12.0 pour Windows : construit en $(duree "$debut")"
}

VELMARIN_WINDOWS=1 "$racine/outils/installer.sh"
preparer_sources_debian
[ "$preparer" = 1 ] && exit 0
construire_qt
construire_qcoro
[ "$dependances_seules" = 1 ] && exit 0

# --- The program ------------------------------------------------------------------------------------
debut=$SECONDS
echo "Programme pour Windows : construction dans $build"
options=(-G Ninja -DCMAKE_BUILD_TYPE=Release
         -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake"
         # QCoro's prefix becomes one more root for the target's packages.
         -DCMAKE_FIND_ROOT_PATH="$qcoro" -DCMAKE_PREFIX_PATH=/ -DQCoro6_DIR="$qcoro/lib/cmake/QCoro6"
         -DVELMARIN_SITE_DEMO=OFF -DVELMARIN_BENCH=OFF)
[ "${CI:-}" = true ] && options+=(-DVELMARIN_WERROR=ON)
cmake -S "$racine" -B "$build" "${options[@]}" "${options_cmake[@]}" >/dev/null
set +e
nice -n 15 cmake --build "$build" --parallel "$cibles" 2>&1 \
  | grep -vE '^\[ *[0-9]+/[0-9]+\] (Building|Linking|Automatic|Generating|Creating|Performing|No |Completed)'
statut=${PIPESTATUS[0]}
set -e
[ "$statut" = 0 ] || { echo "Échec de la construction du programme pour Windows" >&2; exit "$statut"; }
rm -rf "$build/VELMARIN"
cmake --install "$build" --prefix "$build/VELMARIN" >/dev/null
echo "Programme pour Windows : construit en $(duree "$debut") ; dossier autonome : $build/VELMARIN"

if [ "$installateur" = 1 ]; then
  debut=$SECONDS
  ( cd "$build" && cpack -G NSIS -B "$build/installateur" >/dev/null ) \
    || { echo "Échec de la fabrication de l'installateur (journal : $build/installateur/_CPack_Packages/win64/NSIS/NSISOutput.log)" >&2; exit 1; }
  echo "Installateur : $(ls "$build"/installateur/VELMARIN-*.exe) ($(duree "$debut"))"
fi
