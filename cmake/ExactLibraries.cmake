# FLINT and Arb for the exact module. As Debian ships them (libflint-dev, libflint-arb-dev) they
# are shared libraries only, and libflint.so loads NTL with them: their symbol tables, relocations
# and the scattered pages of the few functions mcalc calls made up 4.5 MB of a session's 11.2 MB
# resident. So the same versions are built once from Debian's source packages (the upstream
# tarballs, checked against the hashes Debian's .dsc files give; Debian's own patches only touch
# a test, the documentation and the rpath) as static libraries without NTL, into
# MCALC_EXACT_PREFIX, and linked into the programs: a session then peaks at 8.1 MB. Where they
# cannot be built (no network, no C compiler), the build says so and links Debian's shared ones,
# which compute the same.
option(MCALC_STATIC_EXACT "Link FLINT and Arb statically, built from Debian's sources" ON)
set(MCALC_EXACT_PREFIX "${CMAKE_SOURCE_DIR}/build/exact-libs" CACHE PATH
    "Where the static FLINT and Arb are built and installed (shared by every build tree)")
set(MCALC_DEBIAN_POOL "http://deb.debian.org/debian/pool/main/f" CACHE STRING
    "Debian's package pool that the FLINT and Arb sources come from")

set(_flint_version 2.9.0)
set(_flint_sha256 085b9bf0b8299d9725c5844c07b09f5ed7b6dd3ce50562df575864f4f1d06de7)
set(_flint_size 5283894)
set(_arb_version 2.23.0)
set(_arb_sha256 977d41bde46f5442511d5165c705cec32c03e852c84d7d1836135d412ce702bb)
set(_arb_size 1989841)

# _exact_step(LOG DIR COMMAND...): runs one build step in DIR, its output into LOG and LOG.err;
# sets _exact_step_ok in the caller.
function(_exact_step log dir)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE result
                  OUTPUT_FILE "${log}" ERROR_FILE "${log}.err")
  set(_exact_step_ok FALSE PARENT_SCOPE)
  if(result EQUAL 0)
    set(_exact_step_ok TRUE PARENT_SCOPE)
  else()
    message(WARNING "exact libraries: `${ARGN}` in ${dir} failed (${result}); see ${log}.err")
  endif()
endfunction()

# _exact_fetch(NAME SOURCE_PACKAGE VERSION SHA256 SIZE DIR_VAR): downloads and unpacks one
# tarball.
function(_exact_fetch name package version sha256 size dir_var)
  set(archive "${MCALC_EXACT_PREFIX}/src/${package}_${version}.orig.tar.gz")
  set(${dir_var} "" PARENT_SCOPE)
  if(IS_DIRECTORY "${archive}" OR IS_DIRECTORY "${archive}.part")
    message(WARNING "exact libraries: ${archive} (or .part) is a directory")
    return()
  endif()
  # Anything but a file of the right size (a partial file, a FIFO, which reading would wait on
  # for ever) goes before it is read.
  if(EXISTS "${archive}")
    file(SIZE "${archive}" have)
    if(NOT have EQUAL size)
      file(REMOVE "${archive}")
    endif()
  endif()
  if(NOT EXISTS "${archive}")
    file(REMOVE "${archive}.part")
    # Checked below: an EXPECTED_HASH here would make a failed download a configure error.
    file(DOWNLOAD "${MCALC_DEBIAN_POOL}/${package}/${package}_${version}.orig.tar.gz"
         "${archive}.part" STATUS status INACTIVITY_TIMEOUT 60 TIMEOUT 600)
    list(GET status 0 code)
    if(NOT code EQUAL 0)
      file(REMOVE "${archive}.part")
      message(WARNING "exact libraries: downloading ${name} failed: ${status}")
      return()
    endif()
    file(RENAME "${archive}.part" "${archive}")
  endif()
  file(SHA256 "${archive}" got)
  if(NOT got STREQUAL sha256)
    # Damaged or replaced: the next configure fetches it again.
    file(REMOVE "${archive}")
    message(WARNING "exact libraries: ${archive} did not have the expected SHA-256 (removed)")
    return()
  endif()
  set(unpack "${MCALC_EXACT_PREFIX}/src/${name}")
  file(REMOVE_RECURSE "${unpack}")
  file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${unpack}")
  file(GLOB top LIST_DIRECTORIES true "${unpack}/*")
  set(${dir_var} "${top}" PARENT_SCOPE)
endfunction()

# _exact_library(NAME PACKAGE VERSION SHA256 SIZE OK_VAR CONFIGURE_ARGS...): fetches one library's
# sources, then configure (static, into MCALC_EXACT_PREFIX), make and make install, each step's
# output in src/NAME.log; OK_VAR tells whether every step succeeded. Uses _exact_make and cores
# of the caller.
function(_exact_library name package version sha256 size ok_var)
  set(${ok_var} FALSE PARENT_SCOPE)
  _exact_fetch(${name} ${package} ${version} ${sha256} ${size} dir)
  if(NOT dir)
    return()
  endif()
  set(log "${MCALC_EXACT_PREFIX}/src/${name}.log")
  foreach(step "./configure;--disable-shared;--prefix=${MCALC_EXACT_PREFIX};${ARGN}"
               "${_exact_make};-j${cores}" "${_exact_make};install")
    _exact_step("${log}" "${dir}" ${step})
    if(NOT _exact_step_ok)
      return()
    endif()
  endforeach()
  set(${ok_var} TRUE PARENT_SCOPE)
endfunction()

# Builds both libraries unless a finished build of these versions is there; sets
# MCALC_EXACT_READY.
function(_exact_build)
  set(stamp "${MCALC_EXACT_PREFIX}/built-flint-${_flint_version}-arb-${_arb_version}")
  set(MCALC_EXACT_READY FALSE PARENT_SCOPE)
  file(MAKE_DIRECTORY "${MCALC_EXACT_PREFIX}/src")
  # One build at a time, whichever build tree configures first.
  file(LOCK "${MCALC_EXACT_PREFIX}/build.lock" GUARD FUNCTION TIMEOUT 3600 RESULT_VARIABLE locked)
  if(NOT locked EQUAL 0)
    message(WARNING "exact libraries: ${MCALC_EXACT_PREFIX} is locked: ${locked}")
    return()
  endif()
  if(EXISTS "${stamp}")
    set(MCALC_EXACT_READY TRUE PARENT_SCOPE)
    return()
  endif()
  find_program(_exact_cc NAMES cc gcc)
  find_program(_exact_make NAMES make gmake)
  if(NOT _exact_cc OR NOT _exact_make)
    message(WARNING "exact libraries: no C compiler or make to build FLINT and Arb with")
    return()
  endif()
  message(STATUS "Building FLINT ${_flint_version} and Arb ${_arb_version} (static) in "
                 "${MCALC_EXACT_PREFIX}: a minute or two, once")
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(cflags "-O2 -fPIC -fstack-protector-strong -D_FORTIFY_SOURCE=2")

  _exact_library(flint flint ${_flint_version} ${_flint_sha256} ${_flint_size} built --with-gmp=/usr
                 --with-mpfr=/usr "CFLAGS=${cflags}")
  if(NOT built)
    return()
  endif()
  _exact_library(arb flint-arb ${_arb_version} ${_arb_sha256} ${_arb_size} built
                 "--with-flint=${MCALC_EXACT_PREFIX}" --with-gmp=/usr --with-mpfr=/usr
                 "CFLAGS=${cflags}")
  if(NOT built)
    return()
  endif()

  if(EXISTS "${MCALC_EXACT_PREFIX}/lib/libflint.a" AND EXISTS "${MCALC_EXACT_PREFIX}/lib/libarb.a")
    file(REMOVE_RECURSE "${MCALC_EXACT_PREFIX}/src/flint" "${MCALC_EXACT_PREFIX}/src/arb")
    file(TOUCH "${stamp}")
    set(MCALC_EXACT_READY TRUE PARENT_SCOPE)
  endif()
endfunction()

find_library(GMP_LIBRARY gmp REQUIRED)
set(MCALC_EXACT_READY FALSE)
if(MCALC_STATIC_EXACT)
  _exact_build()
endif()
if(MCALC_EXACT_READY)
  find_library(MPFR_LIBRARY mpfr REQUIRED)
  set(FLINT_INCLUDE_DIR "${MCALC_EXACT_PREFIX}/include")
  set(ARB_INCLUDE_DIR "${MCALC_EXACT_PREFIX}/include")
  set(MCALC_EXACT_LIBRARIES "${MCALC_EXACT_PREFIX}/lib/libarb.a"
      "${MCALC_EXACT_PREFIX}/lib/libflint.a" ${MPFR_LIBRARY} ${GMP_LIBRARY} m)
  message(STATUS "FLINT and Arb: static, from ${MCALC_EXACT_PREFIX}")
else()
  find_path(FLINT_INCLUDE_DIR flint/flint.h REQUIRED)
  find_path(ARB_INCLUDE_DIR arb.h PATH_SUFFIXES flint REQUIRED)
  find_library(FLINT_LIBRARY flint REQUIRED)
  find_library(ARB_LIBRARY NAMES flint-arb arb REQUIRED)
  set(MCALC_EXACT_LIBRARIES ${ARB_LIBRARY} ${FLINT_LIBRARY} ${GMP_LIBRARY})
  message(STATUS "FLINT and Arb: Debian's shared libraries")
endif()
