# Installation: the programs, their man pages, and the data files the program draws with (the
# pictures, cell orders and help pages that tools/ compiles into ${MCALC_RUN_DIR}) in
# share/mcalc. The program looks for those files in the current directory first and then in
# that data directory, found relative to its own binary so that `cmake --install --prefix P`
# works without configuring again; the full path is its fallback.
include(GNUInstallDirs)

set(MCALC_INSTALL_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/mcalc)
file(RELATIVE_PATH mcalc_data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${MCALC_INSTALL_DATA_DIR})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/screen/data_path.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS
  MCALC_INSTALL_DATA_DIR="${MCALC_INSTALL_DATA_DIR}"
  MCALC_DATA_DIR_FROM_BIN="${mcalc_data_from_bin}")

install(TARGETS mcalc mcatalog RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/mkindice DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/mcalc.1 ${CMAKE_SOURCE_DIR}/doc/mcatalog.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# MCALC_PICTURE_FILES (from tools/): the pictures, cell orders and help pages mcalc draws with.
install(FILES ${MCALC_PICTURE_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/mcalc)
