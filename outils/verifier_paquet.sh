#!/usr/bin/env bash
# Builds the Debian package from build/ (or $VELMARIN_BUILD, built beforehand), checks it with lintian,
# checks its programs' hardening, its desktop entry, AppStream metainfo and icons, installs it with
# apt, starts the installed demo launcher on a virtual display and checks that the window shows its
# first screen, then removes the package and checks that none of its files is left. Needs root or sudo and the packages of
# VELMARIN_PAQUET=1 ./outils/installer.sh. Leaves the package installed on no path of failure.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMARIN_BUILD:-$racine/build}
delai=${VELMARIN_PAQUET_DELAI:-60} # seconds the window may take to appear (a loaded machine)

if [ "$(id -u)" -eq 0 ]; then
  sudo_=()
else
  sudo_=(sudo)
fi
echouer() {
  echo "ÉCHEC : $*" >&2
  exit 1
}

temporaire=$(mktemp -d)
installe_ici=false
nettoyer() {
  if $installe_ici; then
    "${sudo_[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq velmarin >/dev/null 2>&1 || true
  fi
  rm -rf "$temporaire"
}
trap nettoyer EXIT

# ---- The package --------------------------------------------------------------------------------
rm -f "$build"/velmarin_*.deb
if ! (cd "$build" && cpack -G DEB) >"$temporaire/cpack.txt" 2>&1; then
  cat "$temporaire/cpack.txt" >&2
  echouer "cpack n’a pas construit le paquet"
fi
paquets=("$build"/velmarin_*.deb)
[ ${#paquets[@]} = 1 ] && [ -f "${paquets[0]}" ] || echouer "pas de paquet velmarin_*.deb dans $build"
paquet=${paquets[0]}
echo "Paquet : $(basename "$paquet") ($(du -k "$paquet" | cut -f1) Kio)"
echo "Dépendances : $(dpkg-deb -f "$paquet" Depends)"
# shlibdeps must have found the libraries the programs link, Qt's above all.
dpkg-deb -f "$paquet" Depends | grep -q 'libqt6widgets6' || echouer "dépendances sans libqt6widgets6 : shlibdeps n’a pas tourné"
# QtKeychain opens libsecret at run time, where shlibdeps cannot see it; it must be named by hand.
dpkg-deb -f "$paquet" Depends | grep -qE '(^|, )libsecret-1-0( |,|$)' || echouer "dépendances sans libsecret-1-0 : le trousseau ne serait pas joignable"
# So must the fonts the theme names, and gdbus for the demo launcher's notification.
for dependance in fonts-dejavu-core fonts-dejavu-extra libglib2.0-bin; do
  dpkg-deb -f "$paquet" Depends | tr ',' '\n' | grep -qE "^ *$dependance( |$)" \
    || echouer "dépendances sans $dependance"
done

# Debian's own checker: no error and no warning (its "info" and "pedantic" remarks are hints).
lintian --tag-display-limit 0 "$paquet" >"$temporaire/lintian.txt" 2>&1 || true
if grep -qE '^[EW]: ' "$temporaire/lintian.txt"; then
  cat "$temporaire/lintian.txt" >&2
  echouer "lintian signale des erreurs ou des avertissements"
fi
echo "lintian : aucune erreur, aucun avertissement ($(grep -c '^[IPX]: ' "$temporaire/lintian.txt" || true) remarques d’information)"

contenu=$temporaire/contenu
dpkg-deb -x "$paquet" "$contenu"
# The programs as shipped (stripped) keep every protection of the build.
"$racine/outils/verifier_durcissement.sh" "$contenu/usr/bin/velmarin" "$contenu/usr/bin/velmarin-site-demo" \
  || echouer "programmes du paquet non durcis"
# Files and links only: folders such as /usr/share/icons/hicolor belong to other packages too.
dpkg-deb -c "$paquet" | awk '$1 !~ /^d/ { sub(/^\.\//, "/", $6); print $6 }' >"$temporaire/fichiers.txt"

# ---- Desktop entry, metainfo, icons -------------------------------------------------------------
entree=$(ls "$contenu"/usr/share/applications/*.desktop)
metainfo=$(ls "$contenu"/usr/share/metainfo/*.metainfo.xml)
id=$(basename "$entree" .desktop)
echo "Entrée de bureau : $(basename "$entree")"
sortie=$(desktop-file-validate "$entree" 2>&1) || { echo "$sortie"; echouer "desktop-file-validate"; }
[ -z "$sortie" ] || { echo "$sortie"; echouer "desktop-file-validate signale un avertissement"; }
echo "desktop-file-validate : aucune remarque"
# Errors and warnings fail; "info" and "pedantic" remarks are only hints, and none is expected either.
sortie=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || { echo "$sortie"; echouer "appstreamcli validate"; }
if grep -qE '^[EWI]:' <<<"$sortie"; then
  echo "$sortie"
  echouer "appstreamcli validate signale une remarque"
fi
echo "appstreamcli validate --no-net : $(tail -1 <<<"$sortie" | sed 's/^[^A-Za-z]*//')"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || echouer "le metainfo ne lance pas $id.desktop"
grep -q "^Icon=$id$" "$entree" || echouer "l’entrée de bureau ne nomme pas l’icône $id"
classe=$(sed -n 's/^StartupWMClass=//p' "$entree")

# Each hicolor icon is a PNG of the size its folder names.
nombre_icones=0
for icone in "$contenu"/usr/share/icons/hicolor/*/apps/"$id".png; do
  taille=$(basename "$(dirname "$(dirname "$icone")")")
  signature=$(od -An -tx1 -N8 "$icone" | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || echouer "$icone n’est pas un PNG"
  read -r largeur hauteur < <(od -An -tu4 --endian=big -j16 -N8 "$icone")
  [ "${largeur}x${hauteur}" = "$taille" ] || echouer "$icone mesure ${largeur}x${hauteur}"
  nombre_icones=$((nombre_icones + 1))
done
for taille in 16x16 32x32 48x48 64x64 128x128 256x256 512x512; do
  [ -f "$contenu/usr/share/icons/hicolor/$taille/apps/$id.png" ] || echouer "icône $taille absente"
done
echo "Icônes : $nombre_icones tailles, chacune un PNG de la taille de son dossier"

# ---- Install with apt ---------------------------------------------------------------------------
if dpkg-query -W -f='${Status}' velmarin 2>/dev/null | grep -q 'install ok installed'; then
  echouer "le paquet velmarin est déjà installé sur cette machine ; il n’est pas remplacé"
fi
# apt reads local packages as its own unprivileged user: a copy it can read.
chmod 755 "$temporaire"
cp "$paquet" "$temporaire/"
chmod 644 "$temporaire/$(basename "$paquet")"
installe_ici=true
if ! "${sudo_[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "$temporaire/$(basename "$paquet")" >"$temporaire/apt.txt" 2>&1; then
  cat "$temporaire/apt.txt" >&2
  echouer "apt n’a pas installé le paquet"
fi
while read -r fichier; do
  [ -e "$fichier" ] || echouer "installé sans $fichier"
done <"$temporaire/fichiers.txt"
echo "Installé avec apt : $(wc -l <"$temporaire/fichiers.txt") fichiers"

# ---- The installed program on a virtual display -------------------------------------------------
# A user of its own (fresh home) so the session file and the demo site's certificates go nowhere else;
# port 0 lets the demo site pick a free port.
mkdir -p "$temporaire/maison" "$temporaire/ecran"
cat >"$temporaire/essai.sh" <<'ESSAI'
#!/usr/bin/env bash
set -uo pipefail
temporaire=$1 delai=$2 classe=$3
VELMARIN_DEMO_PORT=0 velmarin-demo >"$temporaire/demo.txt" 2>&1 &
lanceur=$!
fenetre=
for _ in $(seq $((delai * 2))); do
  # The titled window that has a WM_CLASS: Qt's 1 x 1 client leader window bears the title too.
  fenetre=$(xwininfo -root -tree 2>/dev/null | awk '/"VELMARIN": \("/ { print $1; exit }')
  [ -n "$fenetre" ] && break
  kill -0 "$lanceur" 2>/dev/null || break
  sleep 0.5
done
if [ -z "$fenetre" ]; then
  cat "$temporaire/demo.txt"
  echo "aucune fenêtre VELMARIN en $delai s"
  exit 1
fi
# Long enough for the first screen to be drawn and the program to talk to the site.
sleep 5
statut=0
programme=$(xprop -id "$fenetre" _NET_WM_PID | awk '{ print $3 }')
if ! kill -0 "$lanceur" 2>/dev/null || ! kill -0 "$programme" 2>/dev/null; then
  cat "$temporaire/demo.txt"
  echo "le programme s’est arrêté"
  exit 1
fi
xwininfo -id "$fenetre" | grep -q 'Map State: IsViewable' || { echo "fenêtre non affichée"; statut=1; }
xprop -id "$fenetre" WM_CLASS | grep -q "\"$classe\"" || { echo "WM_CLASS sans $classe : $(xprop -id "$fenetre" WM_CLASS)"; statut=1; }
xprop -id "$fenetre" _NET_WM_ICON | grep -q 'Icon (' || { echo "fenêtre sans icône"; statut=1; }
xwininfo -id "$fenetre" | awk '/Absolute upper-left X|Absolute upper-left Y|Width|Height/ { print $NF }' \
  >"$temporaire/geometrie.txt"
# Xvfb's frame buffer file goes with the server: keep what it shows now.
cp "$temporaire/ecran/Xvfb_screen0" "$temporaire/ecran.xwd"
kill -TERM "$programme"
wait "$lanceur" 2>/dev/null
exit "$statut"
ESSAI
chmod +x "$temporaire/essai.sh"
if ! env HOME="$temporaire/maison" XDG_DATA_HOME="$temporaire/maison/.local/share" \
    XDG_CONFIG_HOME="$temporaire/maison/.config" XDG_CACHE_HOME="$temporaire/maison/.cache" \
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -fbdir $temporaire/ecran" \
    "$temporaire/essai.sh" "$temporaire" "$delai" "$classe"; then
  echouer "le programme installé n’a pas montré son premier écran"
fi

# What the display showed: the window's area, read from Xvfb's frame buffer (XWD format, 32 bits a
# pixel). The first screen is the brand mark (the gold emblem, text) on navy: many colours, the
# emblem's gold among them; an empty or black window has one.
ecran=$temporaire/ecran.xwd
lire() { od -An -tu4 --endian=big -j"$1" -N4 "$ecran" | tr -d ' '; }
entete=$(lire 0)
bits=$(lire 44)
par_ligne=$(lire 48)
couleurs_table=$(lire 76)
[ "$bits" = 32 ] || echouer "image d’écran à $bits bits par pixel"
mapfile -t geometrie <"$temporaire/geometrie.txt"
gx=${geometrie[0]} gy=${geometrie[1]} largeur=${geometrie[2]} hauteur=${geometrie[3]}
debut=$((entete + couleurs_table * 12))
for ((y = gy; y < gy + hauteur; y++)); do
  dd if="$ecran" iflag=skip_bytes,count_bytes skip=$((debut + y * par_ligne + gx * 4)) count=$((largeur * 4)) \
     bs=64K status=none
done | od -An -tx4 -w4 -v | sed 's/^ *..//' | sort | uniq -c | sort -rn >"$temporaire/couleurs.txt"
distinctes=$(wc -l <"$temporaire/couleurs.txt")
fond=$(awk 'NR == 1 { print $2 }' "$temporaire/couleurs.txt")
or_=$(awk '$2 == "d4af37" { print $1 }' "$temporaire/couleurs.txt")
echo "Premier écran : fenêtre ${largeur}x${hauteur}, $distinctes couleurs, fond #$fond, ${or_:-0} pixels d’or"
[ "$distinctes" -ge 50 ] || echouer "la fenêtre ne montre presque rien ($distinctes couleurs)"
[ "$fond" != 000000 ] || echouer "la fenêtre est noire"
[ "${or_:-0}" -ge 20 ] || echouer "l’emblème n’est pas dessiné"

# ---- Remove, and nothing left -------------------------------------------------------------------
if ! "${sudo_[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq velmarin >"$temporaire/apt.txt" 2>&1; then
  cat "$temporaire/apt.txt" >&2
  echouer "apt n’a pas retiré le paquet"
fi
installe_ici=false
restes=0
while read -r fichier; do
  if [ -e "$fichier" ] || [ -L "$fichier" ]; then
    echo "Reste après retrait : $fichier" >&2
    restes=1
  fi
done <"$temporaire/fichiers.txt"
[ "$restes" = 0 ] || echouer "des fichiers du paquet restent installés"
dpkg-query -W -f='${Status}' velmarin 2>/dev/null | grep -q 'installed' && echouer "dpkg connaît encore velmarin"
echo "Retiré avec apt : aucun des $(wc -l <"$temporaire/fichiers.txt") fichiers ne reste"
