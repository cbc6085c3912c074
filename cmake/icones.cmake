# The program's icons are the emblem's own drawing (outils/dessin_embleme.h) made at each size by the
# dessiner-embleme tool while building, never scaled from the committed 288-pixel PNG: a 16-pixel
# icon drawn at 16 pixels keeps its outline, a 512-pixel one stays sharp.
#
# velmarin_icone(<side> <file>) adds the rule that draws <file>, <side> pixels square, the shield
# filling the square (the 288-pixel PNG frames it for the brand mark's round disc instead). A target that
# lists the file among its sources or DEPENDS gets it drawn (and the tool built) first.
function(velmarin_icone cote fichier)
  get_filename_component(dossier "${fichier}" DIRECTORY)
  add_custom_command(OUTPUT "${fichier}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dossier}"
    COMMAND dessiner-embleme --icone ${cote} "${fichier}"
    DEPENDS dessiner-embleme
    COMMENT "Icône ${cote} × ${cote}"
    VERBATIM)
endfunction()
