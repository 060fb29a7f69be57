# The browser build's libraries and flags: SDL2, SDL2_mixer, libpng and zlib from the prefix that
# scripts/webdeps.sh prints (configure with -DCMAKE_PREFIX_PATH=<prefix> -DCMAKE_FIND_ROOT_PATH=<prefix>),
# and CLI11's headers from the system. See docs/web-build.md; scripts/webgame.sh configures it.

# Nothing but the game is built for the browser.
set(DORVEL_TESTS OFF)
set(DORVEL_BENCH OFF)
set(DORVEL_FUZZ OFF)
set(DORVEL_SANITIZE OFF)

# The game's code throws and catches; emscripten's default is to abort on a throw. No threads: the
# libraries are built without them, and a Task runs its work in place.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

find_package(SDL2 REQUIRED CONFIG)          # SDL2::SDL2, standing for SDL2::SDL2-static
find_package(SDL2_mixer REQUIRED CONFIG)    # SDL2_mixer::SDL2_mixer-static
find_package(PNG REQUIRED)                  # PNG::PNG, with ZLIB::ZLIB

# CLI11 is header-only, in /usr/include/CLI. Its own CMake package would put /usr/include on the
# include path, where the host's C library headers would shadow emscripten's: a folder of our own
# holds nothing but a link to CLI11's.
set(cli11_headers /usr/include/CLI)
if(NOT EXISTS ${cli11_headers}/CLI.hpp)
  message(FATAL_ERROR "CLI11's headers are not in ${cli11_headers} (Debian's libcli11-dev)")
endif()
set(cli11_include ${CMAKE_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${cli11_include})
file(CREATE_LINK ${cli11_headers} ${cli11_include}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${cli11_include})
