# The Debian package. Included at the end of the top-level CMakeLists, after cmake/install.cmake.
#
#   cmake --build build --target package      (or ./run.sh --package)
# writes build/dorvel_<version>_<arch>.deb and its debug symbols build/dorvel-dbgsym_<version>_<arch>.deb
# with dist/deb/makedeb.sh. It compiles the game once more, with Debian's hardening flags, in
# build/package, installs the component "game" of that build in the FHS games layout and takes this
# build's archives and icons:
#
#   /usr/games/dorvel                      the launcher
#   /usr/libexec/dorvel/dorvel             the game, stripped; its symbols are in dorvel-dbgsym
#   /usr/share/games/dorvel/*.stf          the archives
#   /usr/share/applications, icons/hicolor, metainfo      as `cmake --install` places them
#   /usr/share/man/man6/dorvel.6.gz        the manual page
#   /usr/share/doc/dorvel/                 copyright (machine-readable) and changelog.gz
#
# The control file and the changelog are written here from dist/deb/*.in with the project's version;
# makedeb.sh fills in what only the built game tells (its libraries, the installed size). The
# changelog's first entry is always the current version: a new release adds its entry above it and
# gives the one below its own version number.
set(DORVEL_MAINTAINER "The Dorvel developers <dorvel@example.org>" CACHE STRING
    "The Maintainer of the Debian package, \"Name <address>\"")
configure_file(${CMAKE_SOURCE_DIR}/dist/deb/control.in ${DORVEL_DIST}/deb/control @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/deb/changelog.in ${DORVEL_DIST}/deb/changelog @ONLY)

# Only a build that makes the archives and icons itself can hand them to the package's build.
if(NOT (TARGET dorvel AND TARGET archives AND TARGET iconart) OR DORVEL_ASSETS_FROM)
  return()
endif()

add_custom_target(package
  COMMAND ${CMAKE_SOURCE_DIR}/dist/deb/makedeb.sh ${CMAKE_BINARY_DIR}
  COMMENT "Building the Debian package"
  USES_TERMINAL VERBATIM)
add_dependencies(package archives desktopfiles)

if(NOT DORVEL_TESTS)
  return()
endif()
# package.build makes the package the other tests read; it compiles, so it runs alone.
set(DORVEL_DEB_TESTS ${CMAKE_SOURCE_DIR}/dist/deb)
add_test(NAME package.build COMMAND ${DORVEL_DEB_TESTS}/makedeb.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package.build PROPERTIES FIXTURES_SETUP deb TIMEOUT 1800 RUN_SERIAL TRUE)

add_test(NAME package.lintian COMMAND ${DORVEL_DEB_TESTS}/test_lintian.sh ${CMAKE_BINARY_DIR})
add_test(NAME package.contents COMMAND ${DORVEL_DEB_TESTS}/test_contents.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package.lintian package.contents PROPERTIES FIXTURES_REQUIRED deb TIMEOUT 300)

if(TARGET shell_xvfb_reference AND TARGET shell_xvfb_screenwatch)
  add_test(NAME package.title
           COMMAND ${DORVEL_DEB_TESTS}/test_title.sh ${CMAKE_BINARY_DIR} $<TARGET_FILE:shell_xvfb_reference>
                   $<TARGET_FILE:shell_xvfb_screenwatch>)
  set_tests_properties(package.title PROPERTIES FIXTURES_REQUIRED deb TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()

# A second package from scratch, in a build folder elsewhere, must match the first byte for byte.
add_test(NAME package.reproducible COMMAND ${DORVEL_DEB_TESTS}/test_reproducible.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package.reproducible PROPERTIES FIXTURES_REQUIRED deb TIMEOUT 1800 RUN_SERIAL TRUE)
