#!/usr/bin/env bash
# Runs the Windows tests of build-windows/ (or $VELMARIN_BUILD_WINDOWS) under Wine, 64-bit, headless
# under Xvfb, in a Wine prefix of their own (build-windows/wine, made on first use): CTest starts each
# binary through Wine (outils/windows/wine_pour_ctest.sh) and leaves out those labelled serveur_tls,
# whose test site is a TLS server inside the test process (Wine's Schannel has no server side; real
# Windows runs them). Then the journey against the demo site and the installer's round trip. Build
# first with outils/construire_windows.sh; the demo site comes from the Linux build (build/, or
# $VELMARIN_BUILD). Extra arguments go to the first ctest run (-R, -E…).
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMARIN_BUILD_WINDOWS:-$racine/build-windows}
build_linux=${VELMARIN_BUILD:-$racine/build}
wine=/usr/lib/wine/wine64 # Debian's "wine" wrapper insists on the 32-bit half, which is not needed

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

[ -x "$wine" ] || { echo "Wine 64 bits est introuvable : VELMARIN_WINDOWS=1 outils/installer.sh l'installe." >&2; exit 1; }
[ -f "$build/tests/CTestTestfile.cmake" ] || { echo "Rien à tester dans $build : construisez d’abord avec outils/construire_windows.sh." >&2; exit 1; }

export WINEPREFIX=${VELMARIN_WINEPREFIX:-$build/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no offer to install Mono or Gecko
export VELMARIN_RESULTATS_WINE=$build/resultats-wine
resultats=$VELMARIN_RESULTATS_WINE
rm -rf "$resultats"
mkdir -p "$resultats"

# Unix path -> the same file seen from Wine (drive Z: is the Unix root).
windows() { printf 'Z:%s' "${1//\//\\}"; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Préfixe Wine : création dans $WINEPREFIX"
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
  timeout 60 /usr/lib/wine/wineserver -w || true
fi

# The user's folders as Windows gives them to the program (seen from Linux).
appdata_unix=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming

echoues=0 binaires_en_echec=()
echec() { echo "  $1"; echoues=$((echoues + 1)); binaires_en_echec+=("$2"); }

# ctest_wine [ctest options]: one CTest run in the Windows build; the tests it reports failed are
# counted once each, on top of the failures their own results give.
ctest_wine() {
  local statut=0
  ctest --test-dir "$build" --output-on-failure --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" "$@" \
    2>&1 | sed -u 's/^/  /' || statut=$?
  if [ "$statut" != 0 ]; then
    local nom
    for nom in $(sed 's/^[0-9]*://' "$build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null); do
      binaires_en_echec+=("$nom")
      # Failed rows count in the tally; a binary that failed without one (no results, a crash after
      # them, a timeout) counts once here.
      grep -qsE '^Totals: [0-9]+ passed, [1-9]' "$resultats/$nom.txt" || echoues=$((echoues + 1))
    done
  fi
}

debut_total=$SECONDS
echo "Tests Windows sous Wine ($(wine --version 2>/dev/null || echo wine)) :"
# Every test but the TLS servers and the journey, which needs the demo site beside it (below). The
# host channel's calls are traced (fixme+win) to be checked below.
WINEDEBUG=-all,fixme+win ctest_wine -LE serveur_tls -E '^test_parcours_windows$' "$@"

# Wine's own trace of the host channel's calls: Windows' function was really reached, with the
# exclusion and with no protection.
trace=$resultats/test_canal_hote.console
if grep -q 'SetWindowDisplayAffinity (.*, 17)' "$trace" && grep -q 'SetWindowDisplayAffinity (.*, 0)' "$trace"; then
  echo "  Appels à SetWindowDisplayAffinity vus par Wine : $(grep -c 'SetWindowDisplayAffinity (' "$trace") (valeurs : $(grep -o 'SetWindowDisplayAffinity ([^,]*, [0-9]*' "$trace" | sed 's/.*, //' | sort -u | tr '\n' ' '))"
else
  echo "  Wine n'a pas vu les appels attendus à SetWindowDisplayAffinity (17 puis 0)."
  echoues=$((echoues + 1))
  binaires_en_echec+=(trace-affinite)
fi

# --- The journey against the demo site, running natively beside Wine (they share the loopback) ------
site=$build_linux/velmarin-site-demo
pid_site=
arreter_site() {
  if [ -n "$pid_site" ] && kill -0 "$pid_site" 2>/dev/null; then
    kill -TERM "$pid_site" 2>/dev/null || true
    wait "$pid_site" 2>/dev/null || true
  fi
  pid_site=
}
# Sites whose certificates are weak, beside the demo site: openssl s_server, natively, lowered to
# security level 0 so that it serves them, under an authority of their own. A 1024-bit RSA key, a
# SHA-1 signature, and a sound P-256 certificate from the same authority as the control. Schannel
# under Wine takes all three; the journey expects the first two refused by the client.
faibles=$resultats/certificats-faibles
pids_faibles=()
variables_faibles=()
arreter_sites_faibles() {
  local pid
  for pid in "${pids_faibles[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  pids_faibles=()
}
servir_sites_faibles() {
  # A whole answer, its length given: under Wine the end of a body only marked by the connection's
  # end goes unseen.
  local corps='{"reference":"certificat"}'
  mkdir -p "$faibles/www/api"
  printf 'HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
    "${#corps}" "$corps" >"$faibles/www/api/version"
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' >"$faibles/serveur.ext"
  certificat() { # certificat NOM EMPREINTE CLE... (as openssl req -newkey takes it)
    local nom=$1 empreinte=$2
    shift 2
    openssl req -newkey "$@" -nodes -keyout "$nom.key" -out "$nom.csr" -subj /CN=localhost &&
      openssl x509 -req -in "$nom.csr" -CA autorite.pem -CAkey autorite.key -CAcreateserial -days 3 \
        -extfile serveur.ext "-$empreinte" -out "$nom.pem"
  }
  (
    cd "$faibles" &&
      openssl req -x509 -newkey rsa:2048 -nodes -keyout autorite.key -out autorite.pem -days 3 \
        -subj "/CN=Autorite des certificats faibles" -addext basicConstraints=critical,CA:TRUE \
        -addext keyUsage=critical,keyCertSign,cRLSign &&
      certificat rsa1024 sha256 rsa:1024 &&
      certificat sha1 sha1 ec -pkeyopt ec_paramgen_curve:P-256 &&
      certificat sain sha256 ec -pkeyopt ec_paramgen_curve:P-256
  ) >"$faibles/openssl.log" 2>&1 || return 1
  local nom port
  for nom in rsa1024 sha1 sain; do
    (cd "$faibles/www" && exec openssl s_server -accept 127.0.0.1:0 -cert "../$nom.pem" -key "../$nom.key" \
      -HTTP -cipher 'DEFAULT:@SECLEVEL=0') >"$faibles/$nom.log" 2>&1 &
    pids_faibles+=($!)
    for _ in $(seq 100); do
      grep -q '^ACCEPT' "$faibles/$nom.log" && break
      sleep 0.1
    done
    port=$(sed -n 's/^ACCEPT 127\.0\.0\.1://p' "$faibles/$nom.log")
    [ -n "$port" ] || return 1
    variables_faibles+=("VELMARIN_TEST_SITE_${nom^^}=https://127.0.0.1:$port")
  done
  variables_faibles+=("VELMARIN_TEST_AUTORITE=$(windows "$faibles/autorite.pem")")
}
trap 'arreter_site; arreter_sites_faibles' EXIT
if [ ! -x "$site" ]; then
  echo "  test_parcours_windows : le site de démonstration n'est pas construit ($site) : ./tester le construit."
  echoues=$((echoues + 1))
  binaires_en_echec+=(test_parcours_windows)
else
  journal_site=$resultats/site-demo.log
  "$site" --port 0 >"$journal_site" 2>&1 &
  pid_site=$!
  for _ in $(seq 300); do
    grep -q '^Le site écoute' "$journal_site" && break
    kill -0 "$pid_site" 2>/dev/null || break
    sleep 0.1
  done
  adresse=$(sed -n 's/^  Adresse : //p' "$journal_site")
  autorite=$(sed -n 's/^  Autorité de certification : //p' "$journal_site")
  if [ -z "$adresse" ] || [ -z "$autorite" ]; then
    cat "$journal_site"
    echo "  Le site de démonstration n'a pas démarré."
    echoues=$((echoues + 1))
    binaires_en_echec+=(site-demo)
  else
    rm -rf "$appdata_unix/VELMARIN"
    if ! servir_sites_faibles; then
      tail -5 "$faibles"/*.log | sed 's/^/    /'
      echo "  Sites aux certificats faibles : openssl n'a pas pu les servir."
      echoues=$((echoues + 1))
      binaires_en_echec+=(sites-faibles)
    fi
    (
      export VELMARIN_SITE="$adresse" VELMARIN_CERTIFICATS="$(windows "$autorite")"
      for variable in "${variables_faibles[@]}"; do export "${variable?}"; done
      ctest_wine -R '^test_parcours_windows$'
      # The subshell's counts, for the parent.
      printf '%s\n' "$echoues" "${binaires_en_echec[@]}" >"$resultats/parcours.bilan"
    )
    { read -r echoues; mapfile -t binaires_en_echec; } <"$resultats/parcours.bilan"
    arreter_sites_faibles
    # Refused during the handshake: no request ever reached a weak site (s_server logs each file served).
    for nom in rsa1024 sha1; do
      if grep -q '^FILE:' "$faibles/$nom.log" 2>/dev/null; then
        echo "  Site au certificat faible ($nom) : une demande lui est parvenue."
        echoues=$((echoues + 1))
        binaires_en_echec+=(sites-faibles)
      fi
    done
    if [ -d "$appdata_unix/VELMARIN" ]; then
      echo "  Dossier de données : %APPDATA%\\VELMARIN, soit ${appdata_unix#"$WINEPREFIX"/}/VELMARIN dans le préfixe Wine"
    else
      echo "  Dossier de données absent de %APPDATA%\\VELMARIN ($appdata_unix/VELMARIN)"
      echoues=$((echoues + 1))
      binaires_en_echec+=(dossier-donnees)
    fi
  fi
fi

# --- The self-contained folder ----------------------------------------------------------------------
dossier=$build/VELMARIN
debut=$SECONDS
if [ ! -x "$dossier/velmarin.exe" ]; then
  echec "Dossier autonome absent : $dossier" dossier
else
  # Version and icon resources, as Explorer reads them.
  # Whole outputs first: grep -q leaving a pipe early would fail the pipeline under pipefail.
  chaines=$(strings -el "$dossier/velmarin.exe")
  entete=$(x86_64-w64-mingw32-objdump -p "$dossier/velmarin.exe")
  if grep -qx 'ProductName' <<<"$chaines" && grep -qx 'VELMARIN' <<<"$chaines" && grep -qx '5.0.8' <<<"$chaines" \
     && grep -q 'Subsystem.*(Windows GUI)' <<<"$entete"; then
    echo "  velmarin.exe : programme graphique Windows, ProductName VELMARIN, version 5.0.8"
  else
    echec "velmarin.exe : ressources de version ou sous-système inattendus" ressources
  fi
  # What ships is hardened and carries no symbols: the folder and the installer stay small.
  if sortie=$("$racine/outils/verifier_durcissement.sh" "$dossier/velmarin.exe" 2>&1); then
    echo "  $sortie"
  else
    echec "$sortie" durcissement
  fi
  taille_dossier=$(du -sm "$dossier" | cut -f1)
  avec_symboles=$(find "$dossier" \( -name '*.exe' -o -name '*.dll' \) -exec sh -c \
    'x86_64-w64-mingw32-objdump -h "$1" | grep -q "\.debug_" && echo "$1"' _ {} \; | head -3)
  if [ -n "$avec_symboles" ]; then
    echec "Dossier autonome : symboles de débogage livrés ($(xargs -n1 basename <<<"$avec_symboles" | tr '\n' ' '))" taille
  elif [ "$taille_dossier" -ge 30 ]; then
    echec "Dossier autonome : $taille_dossier Mo (30 au plus)" taille
  else
    echo "  Dossier autonome : $taille_dossier Mo, sans symboles de débogage"
  fi
  # The folder's program alone, without the build's libraries on the path: a missing library would
  # stop it at once. Its window must appear, and stay.
  (
    export WINEPATH=
    VELMARIN_SITE=${adresse:-https://127.0.0.1:9} VELMARIN_CERTIFICATS=${autorite:+$(windows "${autorite:-}")} \
      exec "$wine" "$dossier/velmarin.exe" >"$resultats/velmarin.console" 2>&1
  ) &
  pid_programme=$!
  fenetre=
  for _ in $(seq 120); do
    fenetre=$(xwininfo -root -tree 2>/dev/null | grep -m1 '"VELMARIN"' || true)
    [ -n "$fenetre" ] && break
    kill -0 "$pid_programme" 2>/dev/null || break
    sleep 0.5
  done
  if [ -n "$fenetre" ] && kill -0 "$pid_programme" 2>/dev/null; then
    sleep 3
    if [ -n "${VELMARIN_CAPTURE:-}" ]; then
      xwd -root -silent | convert xwd:- "$VELMARIN_CAPTURE" 2>/dev/null && echo "  Capture d'écran : $VELMARIN_CAPTURE"
    fi
    if kill -0 "$pid_programme" 2>/dev/null; then
      echo "  Dossier autonome : la fenêtre VELMARIN s'ouvre sous Wine ($((SECONDS - debut)) s)"
    else
      echec "Dossier autonome : le programme s'est arrêté après l'ouverture de sa fenêtre" dossier
    fi
  else
    tail -5 "$resultats/velmarin.console" | sed 's/^/    /'
    echec "Dossier autonome : aucune fenêtre VELMARIN" dossier
  fi
  kill "$pid_programme" 2>/dev/null || true
  wait "$pid_programme" 2>/dev/null || true
fi
arreter_site

# --- The installer: a silent per-user install, then a silent uninstall -----------------------------
installateur=$(ls "$build"/installateur/VELMARIN-*.exe 2>/dev/null | head -1 || true)
if [ -z "$installateur" ]; then
  echo "  Installateur : non fabriqué (outils/construire_windows.sh sans --sans-installateur)"
else
  debut=$SECONDS
  taille_installateur=$(( ($(stat -c %s "$installateur") + 1048575) / 1048576 ))
  if [ "$taille_installateur" -gt 10 ]; then
    echec "Installateur : $taille_installateur Mo (10 au plus)" taille
  else
    echo "  Installateur : $taille_installateur Mo au plus"
  fi
  local_unix=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/VELMARIN
  menu_unix="$appdata_unix/Microsoft/Windows/Start Menu/Programs/VELMARIN"
  rm -rf "$local_unix" "$menu_unix"
  timeout 300 "$wine" "$installateur" /S >/dev/null 2>&1 || true
  cle='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VELMARIN'
  if [ -x "$local_unix/velmarin.exe" ] && [ -f "$local_unix/platforms/qwindows.dll" ] \
     && [ -f "$local_unix/tls/qschannelbackend.dll" ] && [ -f "$menu_unix/VELMARIN.lnk" ] \
     && grep -q '5\.0\.8' <<<"$(timeout 60 "$wine" reg query "$cle" /v DisplayVersion 2>/dev/null || true)"; then
    echo "  Installateur : installé sans droits d'administrateur dans %LOCALAPPDATA%\\Programs\\VELMARIN, menu Démarrer et désinstallation inscrits"
    timeout 300 "$wine" "$local_unix/Desinstaller VELMARIN.exe" /S >/dev/null 2>&1 || true
    # The uninstaller runs from a copy of itself and returns at once.
    for _ in $(seq 120); do
      [ ! -e "$local_unix" ] && [ ! -e "$menu_unix" ] && break
      sleep 0.5
    done
    if [ ! -e "$local_unix" ] && [ ! -e "$menu_unix" ] && ! timeout 60 "$wine" reg query "$cle" >/dev/null 2>&1; then
      echo "  Désinstallation : dossier, menu Démarrer et inscription retirés ($((SECONDS - debut)) s)"
    else
      echec "Désinstallation incomplète : $(ls -d "$local_unix" "$menu_unix" 2>/dev/null | tr '\n' ' ')" desinstallation
    fi
  else
    echec "Installateur : installation incomplète dans $local_unix" installation
  fi
fi

# --- Started, killed with wineserver -k, started again: three times, in a prefix of its own ----------
if [ -x "$dossier/velmarin.exe" ]; then
  if sortie=$("$racine/outils/tester_relances_windows.sh" 2>&1); then
    echo "$sortie" | sed 's/^  //; s/^/  /'
  else
    echo "$sortie" | sed 's/^  //; s/^/  /'
    echec "Relances après wineserver -k : un lancement n'a pas démarré" relances
  fi
fi

/usr/lib/wine/wineserver -k 2>/dev/null || true
echo "Tests Windows sous Wine : $((SECONDS - debut_total)) s ; résultats dans $resultats"
[ ${#binaires_en_echec[@]} -eq 0 ] || echo "En échec : ${binaires_en_echec[*]}"
# The tally of every binary's results, as QtTest counts them.
reussis=0 ignores=0
for fichier in "$resultats"/*.txt; do
  [ -f "$fichier" ] || continue
  totaux=$(grep -E '^Totals: ' "$fichier" | tail -1 || true)
  [ -n "$totaux" ] || continue
  read -r r e i < <(sed -E 's/^Totals: ([0-9]+) passed, ([0-9]+) failed, ([0-9]+) skipped.*/\1 \2 \3/' <<<"$totaux")
  reussis=$((reussis + r)) echoues=$((echoues + e)) ignores=$((ignores + i))
done
echo "Wine: $reussis passed, $echoues failed, $ignores skipped"
[ "$echoues" = 0 ]
