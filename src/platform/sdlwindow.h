// Platform-internal view of the main window: the SDL handle behind plat::Window.
#pragma once

#include <SDL.h>

#include "platform/window.h"

namespace plat {

struct Window {
    SDL_Window* sdl = nullptr;
    bool fullscreen = true;
    // The player asked for a window: opening the display keeps it one instead of going full screen.
    bool playerwindowed = false;
};

} // namespace plat
