# The site the browser build makes in <build>/site: our page (web/), the game as dorvel.js and
# dorvel.wasm, and dorvel.data, the files emscripten preloads into its in-memory file system before
# the game starts (its download drives the page's loading bar): the two archives, the pre-rendered
# tunes as /music/<key>.ogg, and a recorded run for ?play= and ?timedemo=; the web app manifest and its
# icons, and the service worker that keeps the whole site for playing offline (written last, from the
# files the site holds).
#
# The archives and the tunes come from a native build of the same source (`cmake --build build
# --target game webmusic`, configured with -DDORVEL_WEB_MUSIC=ON): drawing the pictures and
# rendering the tunes takes Cairo, FluidSynth and sox, none of which run in the browser.
set(DORVEL_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH
    "The native build folder whose archives (game/*.stf) and tunes (webmusic/music) the site packages")

set(site ${CMAKE_BINARY_DIR}/site)
set(archives ${DORVEL_NATIVE_BUILD}/game/Dorvel.stf ${DORVEL_NATIVE_BUILD}/game/Extras.stf)
set(tunes ${DORVEL_NATIVE_BUILD}/webmusic/music)
set(iconsizes 180 192 512)
set(icons)
foreach(size IN LISTS iconsizes)
  list(APPEND icons ${DORVEL_NATIVE_BUILD}/webicons/icon-${size}.png)
endforeach()
foreach(f IN LISTS archives icons ITEMS ${tunes}.list)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: build the native archives and tunes first "
                        "(cmake -DDORVEL_WEB_MUSIC=ON; cmake --build ${DORVEL_NATIVE_BUILD} --target game webmusic webicons)")
  endif()
endforeach()

set_target_properties(dorvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site})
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

# The page, its manifest and icons, and the recorded run, copied beside the game.
set(pagefiles index.html page.js page.css manifest.webmanifest)
set(copied)
foreach(f IN LISTS pagefiles)
  add_custom_command(OUTPUT ${site}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${f} ${site}/${f}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${f})
  list(APPEND copied ${site}/${f})
endforeach()
foreach(icon IN LISTS icons)
  get_filename_component(name ${icon} NAME)
  add_custom_command(OUTPUT ${site}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${site}/${name}
    DEPENDS ${icon})
  list(APPEND copied ${site}/${name})
endforeach()
add_custom_command(OUTPUT ${site}/threelevels.dvr
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/bench/replay/threelevels.dvr ${site}/threelevels.dvr
  DEPENDS ${CMAKE_SOURCE_DIR}/bench/replay/threelevels.dvr)
add_custom_target(site ALL DEPENDS ${copied} ${site}/threelevels.dvr)

# The service worker lists every file of the site with its hash, so it is written after all of them,
# each time the site is built (it rewrites sw.js only when something changed).
add_custom_target(serviceworker ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js
          -P ${CMAKE_SOURCE_DIR}/cmake/serviceworker.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/cmake/serviceworker.cmake
  BYPRODUCTS ${site}/sw.js
  COMMENT "Writing the service worker's list of the site's files")
add_dependencies(serviceworker dorvel site)
add_dependencies(game dorvel site serviceworker)
