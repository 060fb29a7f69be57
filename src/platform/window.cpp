// Main window creation on SDL2, and the end of the program when the X server or the Wayland
// compositor goes away.
#include "platform/sdlwindow.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <SDL_syswm.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screenshot.h"

namespace plat {
namespace {

constexpr size_t maxlostprocs = 8;
// Plain storage with no destructor: read when the process ends in the middle of anything.
std::array<std::atomic<void (*)()>, maxlostprocs> lostprocs{};
std::atomic<bool> ending{false};
SDL_Window* lastwindow = nullptr;  // the newest window, asked for its display connection
bool windowedstart = false;

bool isdriver(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, name) == 0;
}

// Xlib calls this when the connection to the X server breaks, from inside whatever call noticed
// it. Returning would let Xlib call exit(), whose destructors talk to the dead connection.
int onxioerror(Display*) { displaylost("the X server closed the connection"); }

} // namespace

bool sdlstart() {
    if (SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == (SDL_INIT_VIDEO | SDL_INIT_EVENTS))
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return false;
    // Xlib keeps one handler for the whole process; SDL's connection and any GL one share it.
    if (isdriver("x11"))
        XSetIOErrorHandler(onxioerror);
    return true;
}

void sdlstop() {
    screenshotswait();  // a screenshot still being written is finished first
    SDL_Quit();
}

bool headless() { return isdriver("dummy"); }

void setwindowedstart(bool windowed) { windowedstart = windowed; }

Window* createwindow(const std::string& caption, bool fullscreen) {
    const bool windowed = windowedstart || !fullscreen;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    int32_t w = 640, h = 480;
    if (!windowed) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    } else {
        // The largest whole multiple of the frame that leaves some of the desktop around it, as
        // Alt+Enter makes it.
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
            while (w + 640 <= usable.w * 9 / 10 && h + 480 <= usable.h * 9 / 10) {
                w += 640;
                h += 480;
            }
    }
    SDL_Window* sdl = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (sdl == nullptr)
        return nullptr;
    lastwindow = sdl;
    return new Window{sdl, !windowed, windowedstart};
}

void destroywindow(Window* w) {
    if (w == nullptr)
        return;
    if (lastwindow == w->sdl)
        lastwindow = nullptr;
    SDL_DestroyWindow(w->sdl);
    delete w;
}

void ondisplaylost(void (*proc)()) {
    for (auto& slot : lostprocs) {
        void (*expected)() = nullptr;
        if (slot.load() == proc || slot.compare_exchange_strong(expected, proc) || expected == proc)
            return;
    }
}

void displaylost(const char* why) {
    // A second thread that notices the loss waits for the first to end the process.
    if (ending.exchange(true))
        for (;;)
            pause();
    for (auto& slot : lostprocs)
        if (void (*proc)() = slot.load())
            proc();
    std::fprintf(stderr, "Dorvel: the display has gone (%s); the game ends.\n", why);
    std::fflush(stderr);
    std::_Exit(displaylostcode);
}

bool displaygone() {
    if (!isdriver("wayland") || lastwindow == nullptr)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(lastwindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND)
        return false;
    // SDL has loaded the Wayland client library itself; its error state tells a broken connection.
    void* lib = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (lib == nullptr)
        return false;
    using GetError = int (*)(void*);
    auto geterror = reinterpret_cast<GetError>(dlsym(lib, "wl_display_get_error"));
    const bool gone = geterror != nullptr && geterror(info.info.wl.display) != 0;
    dlclose(lib);
    return gone;
}

} // namespace plat
