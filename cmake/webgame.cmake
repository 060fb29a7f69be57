# -DDORVEL_WEB_GAME=ON in a native build: the game built for the browser as part of it (target
# `website`, in ALL), from this build's archives and pre-rendered tunes, by scripts/webgame.sh into
# DORVEL_WEB_BUILD (its own emscripten build folder; the site in DORVEL_WEB_BUILD/site). The emscripten
# build keeps its own dependency tracking, so the target runs it every time and it does what is due.
add_custom_target(website ALL
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/webgame.sh ${CMAKE_BINARY_DIR} ${DORVEL_WEB_BUILD}
  USES_TERMINAL
  COMMENT "Building the game for the browser in ${DORVEL_WEB_BUILD}")
add_dependencies(website archives webmusic webicons)

# The site's icons (web app manifest, home screens), drawn from the game's icon art.
set(webicons ${CMAKE_BINARY_DIR}/webicons/icon-180.png ${CMAKE_BINARY_DIR}/webicons/icon-192.png
    ${CMAKE_BINARY_DIR}/webicons/icon-512.png)
add_custom_command(OUTPUT ${webicons}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/webicons
  COMMAND iconart ${CMAKE_BINARY_DIR}/webicons icon 180 192 512
  DEPENDS iconart
  COMMENT "Drawing the site's icons")
add_custom_target(webicons DEPENDS ${webicons})
