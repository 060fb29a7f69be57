# Lays out the site from the linked game and the page (cmake -P, run by website.cmake): the game's
# three files and the page's script and style sheet under names that carry a hash of their content
# (dorvel.<hash>.js and so on), with page.js and index.html rewritten to name them, so that a browser
# that cached one version of the page never loads another version's files. index.html keeps its name
# (it is the address) and is served uncached; every other file of web/ and the recorded run are copied
# as they are. Whatever an earlier build left in the site goes.
#
# Variables: LINKED (the folder with dorvel.js, .wasm, .data), WEB (the page's sources), SITE,
# RECORDING (the recorded run copied beside the page), STAMP (written last).
foreach(v LINKED WEB SITE RECORDING STAMP)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "sitepublish.cmake: ${v} is not set")
  endif()
endforeach()

# A name with the first 16 hex digits of the SHA-256 of `content` before the extension.
function(hashedname name content out)
  string(SHA256 h "${content}")
  string(SUBSTRING "${h}" 0 16 h)
  string(REGEX REPLACE "^([^.]+)\\.(.*)$" "\\1.${h}.\\2" hashed "${name}")
  set(${out} "${hashed}" PARENT_SCOPE)
endfunction()

# Replaces `from` with `to` in `text`, which must hold it exactly once.
function(replaceonce text from to what out)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "sitepublish.cmake: ${what} does not hold \"${from}\"")
  endif()
  string(REPLACE "${from}" "${to}" replaced "${text}")
  set(${out} "${replaced}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${SITE}")
file(MAKE_DIRECTORY "${SITE}")

# The game: its files are binary, so the hash is of the file.
set(table "")
foreach(f dorvel.js dorvel.wasm dorvel.data)
  file(SHA256 "${LINKED}/${f}" h)
  string(SUBSTRING "${h}" 0 16 h)
  string(REGEX REPLACE "^dorvel\\." "dorvel.${h}." hashed "${f}")
  file(COPY_FILE "${LINKED}/${f}" "${SITE}/${hashed}")
  string(APPEND table "'${f}': '${hashed}', ")
endforeach()
string(REGEX REPLACE ", $" "" table "${table}")

# page.js names them; index.html names page.js and page.css.
file(READ "${WEB}/page.js" pagejs)
replaceonce("${pagejs}"
  "const gamefiles = { 'dorvel.js': 'dorvel.js', 'dorvel.wasm': 'dorvel.wasm', 'dorvel.data': 'dorvel.data' };"
  "const gamefiles = { ${table} };" "web/page.js" pagejs)
hashedname(page.js "${pagejs}" pagejsname)
file(WRITE "${SITE}/${pagejsname}" "${pagejs}")
file(READ "${WEB}/page.css" pagecss)
hashedname(page.css "${pagecss}" pagecssname)
file(WRITE "${SITE}/${pagecssname}" "${pagecss}")
file(READ "${WEB}/index.html" index)
replaceonce("${index}" "href=\"page.css\"" "href=\"${pagecssname}\"" "web/index.html" index)
replaceonce("${index}" "src=\"page.js\"" "src=\"${pagejsname}\"" "web/index.html" index)
file(WRITE "${SITE}/index.html" "${index}")

# Everything else the page has, and the recorded run.
file(GLOB others RELATIVE "${WEB}" "${WEB}/*")
list(REMOVE_ITEM others index.html page.js page.css)
foreach(f IN LISTS others)
  file(COPY "${WEB}/${f}" DESTINATION "${SITE}")
endforeach()
file(COPY "${RECORDING}" DESTINATION "${SITE}")
file(TOUCH "${STAMP}")
