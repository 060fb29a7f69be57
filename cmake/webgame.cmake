# -DDORVEL_WEB_GAME=ON in a native build: the game built for the browser as part of it (target
# `website`, in ALL), from this build's archives and pre-rendered tunes, by scripts/webgame.sh into
# DORVEL_WEB_BUILD (its own emscripten build folder; the site in DORVEL_WEB_BUILD/site). The emscripten
# build keeps its own dependency tracking, so the target runs it every time and it does what is due.
add_custom_target(website ALL
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/webgame.sh ${CMAKE_BINARY_DIR} ${DORVEL_WEB_BUILD}
  USES_TERMINAL
  COMMENT "Building the game for the browser in ${DORVEL_WEB_BUILD}")
add_dependencies(website archives webmusic)
