# Install rules: the game, the `stuffs` tool, the archives and the `dorvel` launcher on PATH.
# Included at the end of the top-level CMakeLists, after every target exists.
#
#   bin/dorvel                 launcher: runs the game in a per-user folder that links the archives
#   bin/stuffs                 the archive tool
#   libexec/dorvel/dorvel      the game itself
#   share/dorvel/Dorvel.stf    the archives
#   share/dorvel/Extras.stf
#   share/applications/org.dorvel.Dorvel.desktop        menu entry starting the launcher
#   share/icons/hicolor/NxN/apps/org.dorvel.Dorvel.png   icons at 32, 64, 128 and 256 px
#   share/metainfo/org.dorvel.Dorvel.metainfo.xml       AppStream description for software centres
#   share/man/man6/dorvel.6                              manual page, made from --help by help2man
#
# Everything but `stuffs` is the install component "game"; `stuffs` is "tools". The Debian package
# (cmake/package.cmake) installs the component "game" of a build configured for the FHS games layout:
# the launcher in games, the archives in share/games/dorvel.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)

set(DORVEL_INSTALL_GAMEDIR ${CMAKE_INSTALL_LIBEXECDIR}/dorvel)
set(DORVEL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/dorvel CACHE STRING
    "Where the archives are installed, relative to the prefix or absolute")
# The archives and the icons are drawn, synthesised and packed by the tools, the same bytes in every
# build of one source: a build that only needs the game (the package's) may install those of another
# build instead of making its own.
set(DORVEL_ASSETS_FROM "" CACHE PATH
    "A build folder of the same source whose archives and icons are installed instead of this build's")
if(DORVEL_ASSETS_FROM)
  set(DORVEL_ASSET_BUILD ${DORVEL_ASSETS_FROM})
else()
  set(DORVEL_ASSET_BUILD ${CMAKE_BINARY_DIR})
endif()

if(TARGET dorvel)
  install(TARGETS dorvel RUNTIME DESTINATION ${DORVEL_INSTALL_GAMEDIR})
endif()
if(TARGET stuffs)
  install(TARGETS stuffs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()
if(TARGET archives)
  install(FILES ${DORVEL_ASSET_BUILD}/game/Dorvel.stf ${DORVEL_ASSET_BUILD}/game/Extras.stf
          DESTINATION ${DORVEL_INSTALL_DATADIR})
endif()

# The launcher finds the game and the archives relative to its own folder, so the installed tree
# works under whatever prefix `cmake --install --prefix` is given. Absolute install dirs are used as is.
function(dorvel_launcher_path out dir name)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "\"${dir}${name}\"" PARENT_SCOPE)
  else()
    set(${out} "\"$prefix/${dir}${name}\"" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(DORVEL_BIN_TO_PREFIX ".")  # unused: every other path is absolute too, or made so below
else()
  file(RELATIVE_PATH DORVEL_BIN_TO_PREFIX "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix")
  if(DORVEL_BIN_TO_PREFIX STREQUAL "")
    set(DORVEL_BIN_TO_PREFIX ".")
  endif()
endif()
dorvel_launcher_path(DORVEL_GAME_PATH "${DORVEL_INSTALL_GAMEDIR}" "/dorvel")
dorvel_launcher_path(DORVEL_DATA_PATH "${DORVEL_INSTALL_DATADIR}" "")
configure_file(${CMAKE_SOURCE_DIR}/tools/launcher/dorvel.in ${CMAKE_BINARY_DIR}/launcher/dorvel @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/dorvel DESTINATION ${CMAKE_INSTALL_BINDIR})

# ---- Desktop integration ----
set(DORVEL_APPID org.dorvel.Dorvel)
set(DORVEL_DIST ${CMAKE_BINARY_DIR}/dist)
# The version comes from project() in the top-level CMakeLists, as the program's --version does.
set(DORVEL_VERSION ${PROJECT_VERSION})
set(DORVEL_HOMEPAGE "https://dorvel.example.org" CACHE STRING "The game's web page, named in the AppStream metainfo")
set(DORVEL_SCREENSHOTS "${DORVEL_HOMEPAGE}/screenshots" CACHE STRING
    "Web folder where the screenshots of docs/ (title.png, level.png) are published")
configure_file(${CMAKE_SOURCE_DIR}/dist/${DORVEL_APPID}.metainfo.xml.in ${DORVEL_DIST}/${DORVEL_APPID}.metainfo.xml @ONLY)
install(FILES ${DORVEL_DIST}/${DORVEL_APPID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(CODE "set(DORVEL_DESKTOP_IN \"${CMAKE_SOURCE_DIR}/dist/${DORVEL_APPID}.desktop.in\")
set(DORVEL_DESKTOP_OUT \"${DORVEL_DIST}/${DORVEL_APPID}.desktop\")
set(DORVEL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(DORVEL_APPSDIR \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/installdesktop.cmake)

set(DORVEL_DESKTOP_OUTPUTS)
set(DORVEL_ICON_SIZES 32 64 128 256)
if(TARGET iconart)
  if(NOT DORVEL_ASSETS_FROM)
    set(icons)
    foreach(size IN LISTS DORVEL_ICON_SIZES)
      list(APPEND icons ${DORVEL_DIST}/icons/${DORVEL_APPID}-${size}.png)
    endforeach()
    add_custom_command(OUTPUT ${icons}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${DORVEL_DIST}/icons
      COMMAND iconart ${DORVEL_DIST}/icons ${DORVEL_APPID}
      DEPENDS iconart
      COMMENT "Drawing the desktop icons")
    list(APPEND DORVEL_DESKTOP_OUTPUTS ${icons})
  endif()
  foreach(size IN LISTS DORVEL_ICON_SIZES)
    install(FILES ${DORVEL_ASSET_BUILD}/dist/icons/${DORVEL_APPID}-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${DORVEL_APPID}.png)
  endforeach()
endif()

# The manual page is made from the program's own --help and a page of controls and files, so the
# options it lists are always the ones the game takes.
find_program(HELP2MAN help2man)
if(TARGET dorvel AND HELP2MAN)
  add_custom_command(OUTPUT ${DORVEL_DIST}/dorvel.6
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
            ${HELP2MAN} --no-info --section=6 "--manual=Games Manual" "--source=Dorvel ${DORVEL_VERSION}"
            "--name=a side-scrolling night ride for one player"
            --include=${CMAKE_SOURCE_DIR}/dist/dorvel.h2m --output=${DORVEL_DIST}/dorvel.6 $<TARGET_FILE:dorvel>
    DEPENDS dorvel ${CMAKE_SOURCE_DIR}/dist/dorvel.h2m
    COMMENT "Writing the manual page dorvel(6)"
    VERBATIM)
  list(APPEND DORVEL_DESKTOP_OUTPUTS ${DORVEL_DIST}/dorvel.6)
  install(FILES ${DORVEL_DIST}/dorvel.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
elseif(TARGET dorvel)
  message(WARNING "help2man not found: no manual page (scripts/setup.sh installs it)")
endif()
add_custom_target(desktopfiles ALL DEPENDS ${DORVEL_DESKTOP_OUTPUTS})
add_dependencies(game desktopfiles)

# Installs into a scratch prefix and starts the game through the launcher from elsewhere.
if(DORVEL_TESTS AND TARGET dorvel AND TARGET archives)
  add_test(NAME install.launcher
           COMMAND ${CMAKE_SOURCE_DIR}/tools/launcher/test_launcher.sh ${CMAKE_BINARY_DIR})
  # Every `cmake --install` of this build writes the desktop entry and the install manifest into the
  # build folder: two at once would overwrite each other's, so the install tests take turns.
  set_tests_properties(install.launcher PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy" TIMEOUT 120 RESOURCE_LOCK build-install)
endif()

# Installs into a scratch prefix and validates what desktops and software centres read.
if(DORVEL_TESTS AND TARGET dorvel AND TARGET archives)
  add_test(NAME install.desktop COMMAND ${CMAKE_SOURCE_DIR}/dist/test_install.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install.desktop PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy" TIMEOUT 120 RESOURCE_LOCK build-install)
endif()
