#!/usr/bin/env bash
# Checks that a program calls no internal function of Qt: every free function named qt_… that it
# takes from Qt's libraries must be declared in Qt's public headers. An internal one (qt_blurImage,
# say) is exported by a shared Qt built one way and not by a static Qt or one configured another
# way (the Windows build), where the program would no longer link.
# Usage: verifier_symboles_qt.sh <Qt's include folder> <program>...
# Prints each internal function used; exits 1 if there is one.
set -euo pipefail
entetes=$1
shift

fautes=0
for programme in "$@"; do
  while IFS= read -r nom; do
    if ! grep -rqw --include='*.h' --exclude-dir=private -- "$nom" "$entetes"; then
      echo "$(basename "$programme") : fonction interne de Qt : $nom"
      fautes=1
    fi
  done < <(nm -D --undefined-only --demangle "$programme" | sed -nE 's/^ *U (qt_[A-Za-z0-9_]+)\(.*/\1/p' | sort -u)
done
exit $fautes
