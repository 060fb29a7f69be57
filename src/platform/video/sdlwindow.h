// Platform-internal view of the main window: the SDL handle behind plat::Window.
#pragma once

#include <SDL.h>

#include "platform/video/window.h"

namespace plat {

struct Window {
    SDL_Window* sdl = nullptr;
    bool fullscreen = true;
    // The player asked for a window: opening the display keeps it one instead of going full screen.
    bool playerwindowed = false;
    // Full screen made by the game itself, a borderless window over the whole display: on an X
    // server with no window manager, where nobody would grant SDL's request.
    bool byhand = false;
};

// The window's size in window coordinates and in pixels, as the display server has it. On X11 that
// is asked of the X server: a window that SDL believes full screen can still be the size it was.
void windowsizes(Window* w, int32_t& winw, int32_t& winh, int32_t& pixw, int32_t& pixh);
// Full screen on the window's display, or a window of the largest whole multiple of framew × frameh
// that leaves some of the desktop around it, centred.
void setfullscreen(Window* w, bool on, int32_t framew, int32_t frameh);

} // namespace plat
