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

if(TARGET mcalc)
  install(TARGETS mcalc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/doc/mcalc.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(TARGET mcatalog)
  install(TARGETS mcatalog RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/doc/mcatalog.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/mkindice)
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/mkindice DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The same names as the data compiler writes: one picture per data/screens/*.txt, a colour and
# a monochrome page per data/help/*.txt, and the three cell orders.
file(GLOB mcalc_screen_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/screens/*.txt)
file(GLOB mcalc_help_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/help/*.txt)
set(mcalc_data_files ESFARELA EXPLODE IMPLODE)
foreach(src ${mcalc_screen_srcs})
  get_filename_component(name ${src} NAME_WE)
  list(APPEND mcalc_data_files ${name})
endforeach()
foreach(src ${mcalc_help_srcs})
  get_filename_component(name ${src} NAME_WE)
  list(APPEND mcalc_data_files ${name} ${name}.SCR)
endforeach()
list(TRANSFORM mcalc_data_files PREPEND ${MCALC_RUN_DIR}/)
install(FILES ${mcalc_data_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/mcalc)
