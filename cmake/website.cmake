# The site the browser build makes in <build>/site: our page (web/), the game as dorvel.js and
# dorvel.wasm, and dorvel.data, the files emscripten preloads into its in-memory file system before
# the game starts (its download drives the page's loading bar): the two archives, the pre-rendered
# tunes as /music/<key>.ogg, and a recorded run for ?play= and ?timedemo=. The game is linked into
# <build>/linked; cmake/sitepublish.cmake then lays out the site with the game's files, page.js and
# page.css under names that carry a hash of their content.
#
# The archives and the tunes come from a native build of the same source (`cmake --build build
# --target game webmusic`, configured with -DDORVEL_WEB_MUSIC=ON): drawing the pictures and
# rendering the tunes takes Cairo, FluidSynth and sox, none of which run in the browser.
set(DORVEL_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH
    "The native build folder whose archives (game/*.stf) and tunes (webmusic/music) the site packages")

set(site ${CMAKE_BINARY_DIR}/site)
set(linked ${CMAKE_BINARY_DIR}/linked)
set(archives ${DORVEL_NATIVE_BUILD}/game/Dorvel.stf ${DORVEL_NATIVE_BUILD}/game/Extras.stf)
set(tunes ${DORVEL_NATIVE_BUILD}/webmusic/music)
foreach(f IN LISTS archives ITEMS ${tunes}.list)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: build the native archives and tunes first "
                        "(cmake -DDORVEL_WEB_MUSIC=ON; cmake --build ${DORVEL_NATIVE_BUILD} --target game webmusic)")
  endif()
endforeach()

set_target_properties(dorvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${linked})
target_link_options(dorvel PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  # Our SDL2 only: emscripten's JavaScript SDL 1 would stand in, unnoticed, for any symbol ours lacked.
  -sUSE_SDL=0
  # SDL2's audio calls two JavaScript helpers that emscripten adds only for its own SDL2; their names
  # start with $, which CMake's escaping for Ninja mangles on a command line, hence the file.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web-sdl2-jsfuncs.json
  # The settings folder lives in the browser's IndexedDB (web/page.js mounts it).
  -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,addRunDependency,removeRunDependency
  # SHELL: keeps each pair together (CMake would fold the repeated option into one).
  "SHELL:--preload-file ${DORVEL_NATIVE_BUILD}/game/Dorvel.stf@/Dorvel.stf"
  "SHELL:--preload-file ${DORVEL_NATIVE_BUILD}/game/Extras.stf@/Extras.stf"
  "SHELL:--preload-file ${tunes}@/music")
# A new archive or tune makes a new dorvel.data.
set_property(TARGET dorvel APPEND PROPERTY LINK_DEPENDS ${archives} ${tunes}.list
             ${CMAKE_SOURCE_DIR}/cmake/web-sdl2-jsfuncs.json)

# The site: the game, the page and the recorded run, laid out afresh whenever one of them changes.
file(GLOB pagefiles CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
set(recording ${CMAKE_SOURCE_DIR}/bench/replay/threelevels.dvr)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${CMAKE_COMMAND} -DLINKED=${linked} -DWEB=${CMAKE_SOURCE_DIR}/web -DSITE=${site} -DRECORDING=${recording}
          -DSTAMP=${CMAKE_BINARY_DIR}/site.stamp -P ${CMAKE_SOURCE_DIR}/cmake/sitepublish.cmake
  DEPENDS dorvel ${pagefiles} ${recording} ${CMAKE_SOURCE_DIR}/cmake/sitepublish.cmake
  COMMENT "Laying out the site with content-hashed names")
add_custom_target(site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)
add_dependencies(game dorvel site)
