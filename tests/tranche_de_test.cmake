# Runs one slice of a QtTest binary: of the rows it lists (-datatags, a function without data being
# one row), every TRANCHES-th one from the TRANCHE-th, so that the slices together run each row once
# and a row added to the source lands in one of them unasked. A binary whose rows mostly wait on real
# timers then spreads over several CTest jobs.
#   cmake -DPROGRAMME=EXE -DTRANCHE=K -DTRANCHES=N [-DEMULATEUR=CMD] -P tranche_de_test.cmake
foreach(variable PROGRAMME TRANCHE TRANCHES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "tranche_de_test.cmake : ${variable} manque")
  endif()
endforeach()

execute_process(COMMAND ${EMULATEUR} ${PROGRAMME} -datatags
                OUTPUT_VARIABLE liste RESULT_VARIABLE statut)
if(NOT statut EQUAL 0)
  message(FATAL_ERROR "${PROGRAMME} -datatags : code ${statut}")
endif()
# A semicolon or a bracket would split or join CMake's list items: such a tag cannot be passed on.
if(liste MATCHES "[][;]")
  message(FATAL_ERROR "${PROGRAMME} : une étiquette contient « ; », « [ » ou « ] », que ce script ne sait pas transmettre")
endif()
string(REPLACE "\n" ";" lignes "${liste}")

set(rang 0)
set(choisies)
foreach(ligne IN LISTS lignes)
  if(ligne STREQUAL "")
    continue()
  endif()
  # "Classe fonction [étiquette]": the names hold no space, the tag may.
  if(NOT ligne MATCHES "^[^ ]+ ([^ ]+)( (.+))?$")
    message(FATAL_ERROR "${PROGRAMME} -datatags : ligne illisible « ${ligne} »")
  endif()
  set(fonction ${CMAKE_MATCH_1})
  set(etiquette "${CMAKE_MATCH_3}")
  if(etiquette MATCHES "__global__")
    message(FATAL_ERROR "${PROGRAMME} : les données globales ne se découpent pas en tranches")
  endif()
  math(EXPR reste "${rang} % ${TRANCHES} + 1")
  if(reste EQUAL TRANCHE)
    if(etiquette STREQUAL "")
      list(APPEND choisies "${fonction}")
    else()
      list(APPEND choisies "${fonction}:${etiquette}")
    endif()
  endif()
  math(EXPR rang "${rang} + 1")
endforeach()
if(NOT choisies)
  message(FATAL_ERROR "${PROGRAMME} : la tranche ${TRANCHE} sur ${TRANCHES} est vide (${rang} lignes)")
endif()

list(LENGTH choisies nombre)
message(STATUS "${PROGRAMME} : tranche ${TRANCHE} sur ${TRANCHES}, ${nombre} lignes sur ${rang}")
execute_process(COMMAND ${EMULATEUR} ${PROGRAMME} ${choisies} RESULT_VARIABLE statut)
if(NOT statut EQUAL 0)
  message(FATAL_ERROR "${PROGRAMME} (tranche ${TRANCHE} sur ${TRANCHES}) : code ${statut}")
endif()
