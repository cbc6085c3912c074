# The Windows program: a GUI program carrying its icon and version, installed (cmake --install) as a
# self-contained folder with the Qt, QCoro and MinGW libraries and the Qt plugins it loads, and packed
# into a per-user installer by CPack's NSIS generator.
enable_language(RC)
set_target_properties(velmarin PROPERTIES WIN32_EXECUTABLE ON)

# The icon is the emblem's icon drawing made at each of its sides by the emblem tool, built for this
# machine (not for Windows) with the machine's own Qt.
include(ExternalProject)
set(VELMARIN_OUTIL_EMBLEME ${CMAKE_BINARY_DIR}/embleme-hote/dessiner-embleme)
ExternalProject_Add(embleme_hote
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/embleme_hote
  BINARY_DIR ${CMAKE_BINARY_DIR}/embleme-hote
  CMAKE_ARGS -DVELMARIN_RACINE=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${VELMARIN_OUTIL_EMBLEME})
set(VELMARIN_ICONE_WINDOWS ${CMAKE_BINARY_DIR}/velmarin.ico)
add_custom_command(OUTPUT ${VELMARIN_ICONE_WINDOWS}
  COMMAND ${VELMARIN_OUTIL_EMBLEME} --ico ${VELMARIN_ICONE_WINDOWS}
  DEPENDS embleme_hote ${VELMARIN_OUTIL_EMBLEME}
  COMMENT "Icône de VELMARIN")
add_custom_target(icone_windows DEPENDS ${VELMARIN_ICONE_WINDOWS})
configure_file(${CMAKE_CURRENT_LIST_DIR}/velmarin.rc.in ${CMAKE_BINARY_DIR}/velmarin.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/velmarin.rc PROPERTIES OBJECT_DEPENDS ${VELMARIN_ICONE_WINDOWS})
target_sources(velmarin PRIVATE ${CMAKE_BINARY_DIR}/velmarin.rc)
add_dependencies(velmarin icone_windows)

# The folder: the program beside its libraries, the plugins in the subfolders where Qt looks for them
# next to the program (platforms/, styles/, tls/), as windeployqt lays them out.
install(TARGETS velmarin RUNTIME DESTINATION .)
install(FILES
  $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets> $<TARGET_FILE:Qt6::Network>
  $<TARGET_FILE:QCoro6::Core> $<TARGET_FILE:QCoro6::Network>
  DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
install(FILES $<TARGET_FILE:Qt6::QSchannelBackendPlugin> DESTINATION tls)
# The MinGW runtime, where the compiler itself finds it (libssp: the stack protector's checks).
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libssp-0.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE chemin OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${chemin}" OR NOT EXISTS "${chemin}")
    message(FATAL_ERROR "${dll} introuvable auprès de ${CMAKE_CXX_COMPILER}")
  endif()
  file(REAL_PATH "${chemin}" chemin)
  list(APPEND VELMARIN_DLL_MINGW "${chemin}")
endforeach()
install(FILES ${VELMARIN_DLL_MINGW} DESTINATION .)
# What ships carries no symbols: they are most of each library's weight (libstdc++ 23 MB, 2 MB stripped).
# The unstripped copies stay where they were built (build folder, Qt's prefix) for reading a crash.
find_program(VELMARIN_STRIP_WINDOWS NAMES ${CMAKE_STRIP} x86_64-w64-mingw32-strip REQUIRED)
install(CODE "
  file(GLOB_RECURSE binaires \"\${CMAKE_INSTALL_PREFIX}/*.exe\" \"\${CMAKE_INSTALL_PREFIX}/*.dll\")
  foreach(binaire IN LISTS binaires)
    execute_process(COMMAND \"${VELMARIN_STRIP_WINDOWS}\" --strip-unneeded \"\${binaire}\" RESULT_VARIABLE statut)
    if(NOT statut EQUAL 0)
      message(FATAL_ERROR \"strip: échec sur \${binaire}\")
    endif()
  endforeach()")

# The installer.
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME VELMARIN)
set(CPACK_PACKAGE_VENDOR VELMARIN)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME VELMARIN-${PROJECT_VERSION}-installation)
set(CPACK_PACKAGE_INSTALL_DIRECTORY VELMARIN)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY VELMARIN)
set(CPACK_NSIS_PACKAGE_NAME VELMARIN)
set(CPACK_NSIS_DISPLAY_NAME VELMARIN)
# One LZMA stream over every file rather than one per file: the libraries share much.
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_VELMARIN_PROGRAMME velmarin.exe)
set(CPACK_VELMARIN_ICONE ${VELMARIN_ICONE_WINDOWS})
# Our own NSIS.template.in, found before CMake's.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
include(CPack)
