// Main window creation on SDL2.
#include "platform/sdlwindow.h"

#include <cstring>

namespace plat {

bool sdlstart() {
    if (SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == (SDL_INIT_VIDEO | SDL_INIT_EVENTS))
        return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

void sdlstop() { SDL_Quit(); }

bool headless() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") == 0;
}

Window* createwindow(const std::string& caption, bool fullscreen) {
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    SDL_Window* sdl = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, flags);
    if (sdl == nullptr)
        return nullptr;
    return new Window{sdl, fullscreen};
}

void destroywindow(Window* w) {
    if (w == nullptr)
        return;
    SDL_DestroyWindow(w->sdl);
    delete w;
}

} // namespace plat
