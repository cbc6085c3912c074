# What `cmake --install` places and how CPack packages it. Included from the top CMakeLists.txt once
# every target exists. Install with: cmake --install build --prefix <prefix>.
include(GNUInstallDirs)

# Windows lays out its own self-contained folder and packs it with NSIS (per-user installer).
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/outils/windows/programme_windows.cmake)
  return()
endif()

set(VELMARIN_MAINTENEUR "Équipe VELMARIN <contact@velmarin.fr>"
    CACHE STRING "Maintainer named in the packages")

install(TARGETS velmarin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET velmarin-site-demo)
  install(TARGETS velmarin-site-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# ---- Linux desktops: desktop entry, hicolor icons, AppStream metainfo, the demo launcher ----------
if(UNIX AND NOT APPLE)
  set(VELMARIN_TAILLES_ICONES 16 22 24 32 48 64 128 256 512
      CACHE STRING "Sides, in pixels, of the icons installed in the hicolor theme")
  set(icones)
  foreach(cote IN LISTS VELMARIN_TAILLES_ICONES)
    set(icone ${CMAKE_CURRENT_BINARY_DIR}/icones/hicolor/${cote}x${cote}/apps/${VELMARIN_ID_APPLICATION}.png)
    velmarin_icone(${cote} ${icone})
    list(APPEND icones ${icone})
    install(FILES ${icone} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${cote}x${cote}/apps)
  endforeach()
  add_custom_target(icones-velmarin ALL DEPENDS ${icones})

  # Named after the application id: the desktop finds the entry by the name the window announces.
  set(VELMARIN_ENTREE_BUREAU ${VELMARIN_ID_APPLICATION}.desktop)
  configure_file(installation/velmarin.desktop.in
                 ${CMAKE_CURRENT_BINARY_DIR}/installation/${VELMARIN_ENTREE_BUREAU} @ONLY)
  configure_file(installation/velmarin.metainfo.xml.in
                 ${CMAKE_CURRENT_BINARY_DIR}/installation/${VELMARIN_ID_APPLICATION}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/installation/${VELMARIN_ENTREE_BUREAU}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/installation/${VELMARIN_ID_APPLICATION}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The demo launcher is outils/demo.sh itself: installed beside the two programs it finds them there.
  if(TARGET velmarin-site-demo)
    install(PROGRAMS outils/demo.sh DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME velmarin-demo)
  endif()

  # A manual page per command, the changelog and the copyright file, as Debian's policy asks of every
  # package. Compressed with fixed options and no time stamp: the same sources give the same bytes.
  set(VELMARIN_DATE_VERSION "2026-12-15")
  set(VELMARIN_DATE_CHANGELOG "Tue, 15 Dec 2026 12:00:00 +0000")
  find_program(VELMARIN_GZIP gzip REQUIRED)
  function(velmarin_compresser modele sortie)
    set(texte ${CMAKE_CURRENT_BINARY_DIR}/installation/${sortie})
    configure_file(${modele} ${texte} @ONLY)
    add_custom_command(OUTPUT ${texte}.gz
      COMMAND ${VELMARIN_GZIP} -9nf -k ${texte}
      DEPENDS ${texte}
      COMMENT "Compression de ${sortie}")
    set(fichier_compresse ${texte}.gz PARENT_SCOPE)
  endfunction()
  set(documents)
  set(commandes velmarin)
  if(TARGET velmarin-site-demo)
    list(APPEND commandes velmarin-site-demo velmarin-demo)
  endif()
  foreach(commande IN LISTS commandes)
    velmarin_compresser(installation/man/${commande}.1.in man/${commande}.1)
    list(APPEND documents ${fichier_compresse})
    install(FILES ${fichier_compresse} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  velmarin_compresser(installation/debian/changelog.in doc/changelog)
  list(APPEND documents ${fichier_compresse})
  add_custom_target(documents-velmarin ALL DEPENDS ${documents})
  install(FILES ${fichier_compresse} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmarin)
  install(FILES installation/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmarin)
endif()

# ---- Packages -------------------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME velmarin)
set(CPACK_PACKAGE_VENDOR VELMARIN)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELMARIN_MAINTENEUR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Simulateur familial d’éducation à l’argent, client de bureau")
# Lines of at most 80 columns, as dpkg shows them; "." is Debian's paragraph break.
set(CPACK_PACKAGE_DESCRIPTION
    "Le client de bureau de VELMARIN, un simulateur d’éducation financière pour la"
    "famille : session d’investissement simulée, marché simulé, carte bancaire"
    "fictive et profil de chaque membre, servis par le site VELMARIN. Aucun argent"
    "réel, aucun pari, aucune vraie carte."
    "."
    "Le paquet fournit aussi velmarin-site-demo, un site de démonstration local, et"
    "velmarin-demo, qui le démarre puis ouvre la fenêtre.")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
# The build carries debug line tables; the package does not need them.
set(CPACK_STRIP_FILES TRUE)

# ---- Debian package (cpack -G DEB) ----------------------------------------------------------------
if(UNIX AND NOT APPLE)
  list(APPEND CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION education)
  # Library dependencies are read from the programs by dpkg-shlibdeps. The fonts are invisible to
  # it: the theme maps its font families to DejaVu Sans, Sans Mono (core) and Serif Condensed (extra).
  # So is libsecret, which QtKeychain opens at run time to reach the Secret Service: without it a
  # remembered device keeps nothing. And so is gdbus, which the demo launcher calls to show the codes
  # in a desktop notification.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-dejavu-extra, libsecret-1-0, libglib2.0-bin")
endif()

include(CPack)
