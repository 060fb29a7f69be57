# Install rules: the game, the `stuffs` tool, the archives and the `dorvel` launcher on PATH.
# Included at the end of the top-level CMakeLists, after every target exists.
#
#   bin/dorvel                 launcher: runs the game in a per-user folder that links the archives
#   bin/stuffs                 the archive tool
#   libexec/dorvel/dorvel      the game itself
#   share/dorvel/Dorvel.stf    the archives
#   share/dorvel/Extras.stf
include(GNUInstallDirs)

set(DORVEL_INSTALL_GAMEDIR ${CMAKE_INSTALL_LIBEXECDIR}/dorvel)
set(DORVEL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/dorvel)

if(TARGET dorvel)
  install(TARGETS dorvel RUNTIME DESTINATION ${DORVEL_INSTALL_GAMEDIR})
endif()
if(TARGET stuffs)
  install(TARGETS stuffs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET archives)
  install(FILES ${CMAKE_BINARY_DIR}/game/Dorvel.stf ${CMAKE_BINARY_DIR}/game/Extras.stf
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

# Installs into a scratch prefix and starts the game through the launcher from elsewhere.
if(DORVEL_TESTS AND TARGET dorvel AND TARGET archives)
  add_test(NAME install.launcher
           COMMAND ${CMAKE_SOURCE_DIR}/tools/launcher/test_launcher.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install.launcher PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy" TIMEOUT 120)
endif()
