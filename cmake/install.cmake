# What an install of Nelvo is, in the build and on the system:
#
#   bin/nelvo                  the start-up program, found on PATH
#   libexec/nelvo/NAME         the programs of the install (NELVO_INSTALL_PROGRAMS)
#   share/nelvo/               the tree that becomes C:\NELVO: data/ and the
#                              default desktop links the build makes
#   share/applications/nelvo.desktop, share/icons/hicolor/*/apps/nelvo.png,
#   share/man/man1/nelvo.1.gz
#
# nelvo finds the programs and the tree relative to itself, so an installed
# tree works wherever it is moved; from the build folder it takes the
# build's programs and the source tree's data.
include(GNUInstallDirs)

set(NELVO_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/nelvo)
set(NELVO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/nelvo)
file(RELATIVE_PATH programs_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/nelvo)
file(RELATIVE_PATH bin_from_programs ${CMAKE_INSTALL_FULL_LIBEXECDIR}/nelvo
     ${CMAKE_INSTALL_FULL_BINDIR})
file(RELATIVE_PATH data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/nelvo)

# The build's programs, as a table the start-up program compiles in.
set(program_table "")
foreach(program ${NELVO_INSTALL_PROGRAMS})
  string(APPEND program_table
         "    {\"$<TARGET_FILE_BASE_NAME:${program}>\", \"$<TARGET_FILE:${program}>\"},\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/install_programs.inc CONTENT "${program_table}")

# Files of the install that the build makes, laid out as in C:\NELVO.
set(made_data ${CMAKE_BINARY_DIR}/made_data)

# The default desktop links: the shell's first start on an install without
# them writes them, and that file is kept, so a fresh install begins with
# the links and no message about a missing file.
file(GLOB_RECURSE shipped_data CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
add_custom_command(
  OUTPUT ${made_data}/DATA/CONFIG/DESKLINK.DAT
  COMMAND ${CMAKE_COMMAND} -DSHELL=$<TARGET_FILE:nelvo110> -DDATA=${PROJECT_SOURCE_DIR}/data
          -DWORK=${CMAKE_BINARY_DIR}/default_links -DOUTPUT=${made_data}/DATA/CONFIG
          -P ${PROJECT_SOURCE_DIR}/cmake/default_links.cmake
  DEPENDS nelvo110 ${shipped_data} ${PROJECT_SOURCE_DIR}/cmake/default_links.cmake
  COMMENT "Making the default desktop links with the shell"
  VERBATIM)
add_custom_target(default_links ALL DEPENDS ${made_data}/DATA/CONFIG/DESKLINK.DAT)

# Where nelvo finds them (startup/locations.cpp).
target_include_directories(startup PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(startup PRIVATE
  NELVO_SOURCE_DATA="${PROJECT_SOURCE_DIR}/data"
  NELVO_BUILD_DATA="${made_data}"
  NELVO_PROGRAMS_FROM_BIN="${programs_from_bin}"
  NELVO_DATA_FROM_BIN="${data_from_bin}")
add_dependencies(nelvo ${NELVO_INSTALL_PROGRAMS} default_links)
# A program without a window of its own finds nelvo beside it or by this.
set_property(SOURCE ${PROJECT_SOURCE_DIR}/platform/nelvo_window.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS NELVO_BIN_FROM_PROGRAMS="${bin_from_programs}")

# The icon: the shell's LOGO picture, pixel for pixel at whole scales.
set(icon_files "")
foreach(scale 1 2 4 8)
  math(EXPR size "32 * ${scale}")
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/nelvo.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps
    COMMAND bifmake --png ${PROJECT_SOURCE_DIR}/data/DATA/IMAGES/LOGO.BIF ${icon} ${scale}
    DEPENDS bifmake ${PROJECT_SOURCE_DIR}/data/DATA/IMAGES/LOGO.BIF
    VERBATIM)
  list(APPEND icon_files ${icon})
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${icon_files})

# The manual page, with this version, compressed as Debian keeps them.
configure_file(${PROJECT_SOURCE_DIR}/packaging/nelvo.1.in ${CMAKE_BINARY_DIR}/man/nelvo.1 @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/man/nelvo.1.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/man/nelvo.1
  DEPENDS ${CMAKE_BINARY_DIR}/man/nelvo.1
  VERBATIM)
add_custom_target(man_page ALL DEPENDS ${CMAKE_BINARY_DIR}/man/nelvo.1.gz)

install(TARGETS nelvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${NELVO_INSTALL_PROGRAMS} RUNTIME DESTINATION ${NELVO_PROGRAM_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ ${made_data}/ DESTINATION ${NELVO_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/nelvo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_BINARY_DIR}/man/nelvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# `cpack -G DEB` in the build folder: a Debian package of the install. The
# libraries the programs link come from dpkg-shlibdeps; SDL is loaded when
# a window opens, so it is named here, and DOSBox runs RUN.BAT only when
# asked to (--runner dosbox).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Nelvo developers")
set(CPACK_PACKAGE_CONTACT "The Nelvo developers <nelvo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphical shell for DOS, re-created for today's machines")
set(CPACK_PACKAGE_DESCRIPTION
    "Nelvo is a 640x480, 16-colour desktop of icons from which you start programs, DOS
commands and documents, with a configuration program, a text viewer, tic tac toe and
a calculator of its own. It runs the batch files its shell writes on this system or
in DOSBox.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libvterm0, libstdc++6, libgcc-s1, libc6")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox")
include(CPack)
