// Main window creation on SDL2, and the end of the program when the X server or the Wayland
// compositor goes away, or when nothing can draw in the window any more. In a browser the window is
// the page's canvas, and none of the display servers' code is built.
#include "platform/video/sdlwindow.h"

#ifndef __EMSCRIPTEN__
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <SDL_syswm.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/video/screenshot.h"

namespace plat {
namespace {

constexpr size_t maxlostprocs = 8;
// Plain storage with no destructor: read when the process ends in the middle of anything.
std::array<std::atomic<void (*)()>, maxlostprocs> lostprocs{};
std::atomic<bool> ending{false};
SDL_Window* lastwindow = nullptr;  // the newest window, asked for its display connection
bool windowedstart = false;
bool fullscreenatinput = false;  // a page: full screen is taken at the first click or key
std::string caption;  // the main window's, for the line that says the display went

bool isdriver(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, name) == 0;
}

#ifndef __EMSCRIPTEN__
// Whether a window manager runs on the X server: one that follows the desktop conventions says so
// on the root window. Without one, nobody acts on a request for full screen.
bool windowmanager(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &items, &after, &data) == Success &&
                       type == XA_WINDOW && items == 1;
    if (data != nullptr)
        XFree(data);
    return found;
}

// Full screen needs doing by hand: an X server without a window manager.
bool fullscreenbyhand() {
    if (!isdriver("x11"))
        return false;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    const bool wm = windowmanager(d);
    XCloseDisplay(d);
    return !wm;
}
#else
// A browser grants full screen itself, or refuses it.
bool fullscreenbyhand() { return false; }
#endif

SDL_Rect displaybounds(SDL_Window* sdl, int32_t framew, int32_t frameh) {
    SDL_Rect bounds{0, 0, framew, frameh};
    SDL_GetDisplayBounds(std::max(sdl != nullptr ? SDL_GetWindowDisplayIndex(sdl) : 0, 0), &bounds);
    return bounds;
}

#ifndef __EMSCRIPTEN__
// Xlib calls this when the connection to the X server breaks, from inside whatever call noticed
// it. Returning would let Xlib call exit(), whose destructors talk to the dead connection.
int onxioerror(Display*) { displaylost("the X server closed the connection"); }
#endif

// The largest whole multiple of the frame that leaves some of the display's desktop around it.
int32_t windowedmultiple(int displayindex, int32_t framew, int32_t frameh) {
    int32_t k = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(std::max(displayindex, 0), &usable) == 0)
        while (framew * (k + 1) <= usable.w * 9 / 10 && frameh * (k + 1) <= usable.h * 9 / 10)
            ++k;
    return k;
}

} // namespace

bool sdlstart() {
    if (SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == (SDL_INIT_VIDEO | SDL_INIT_EVENTS))
        return true;
    // A window's surface is the window's own pixels (shared memory on X11), never a texture that SDL
    // draws with GL behind our back: on a machine without a GPU that GL is a software one, and costs
    // many times the copy.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return false;
#ifndef __EMSCRIPTEN__
    // Xlib keeps one handler for the whole process; SDL's connection and any GL one share it.
    if (isdriver("x11"))
        XSetIOErrorHandler(onxioerror);
#endif
    return true;
}

void sdlstop() {
    screenshotswait();  // a screenshot still being written is finished first
    SDL_Quit();
}

bool headless() { return isdriver("dummy"); }

void setwindowedstart(bool windowed) { windowedstart = windowed; }

bool takefullscreenatinput() {
    const bool take = fullscreenatinput;
    fullscreenatinput = false;
    return take;
}

Window* createwindow(const std::string& title, bool fullscreen, int32_t framew, int32_t frameh) {
#ifdef __EMSCRIPTEN__
    // In a page the canvas is the window, sized by the page; full screen is the player's to ask for
    // (a page may take the screen only in answer to a click or a key), so the display keeps to the
    // canvas as it would keep to a window the player chose.
    SDL_Window* canvas = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, framew,
                                          frameh, SDL_WINDOW_RESIZABLE);
    if (canvas == nullptr)
        return nullptr;
    lastwindow = canvas;
    caption = title;
    fullscreenatinput = fullscreen && !windowedstart;
    // With SDL's text input on, its key handler leaves each key's default action to the browser (Space
    // scrolls, Enter presses a focused button, / and ' open Firefox's Quick Find) so that the
    // browser's key press may follow with the text; off, it takes every key, and the characters the
    // game reads come from the keys themselves (app.cpp).
    SDL_StopTextInput();
    return new Window{canvas, false, true, false};
#endif
    const bool windowed = windowedstart || !fullscreen;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    int32_t x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = framew, h = frameh;
    const bool byhand = !windowed && fullscreenbyhand();
    if (byhand) {
        const SDL_Rect bounds = displaybounds(nullptr, framew, frameh);
        flags |= SDL_WINDOW_BORDERLESS;
        x = bounds.x;
        y = bounds.y;
        w = bounds.w;
        h = bounds.h;
    } else if (!windowed) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    } else {
        // As Alt+Enter makes it.
        const int32_t k = windowedmultiple(0, framew, frameh);
        w = framew * k;
        h = frameh * k;
    }
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (sdl == nullptr)
        return nullptr;
    lastwindow = sdl;
    caption = title;
    return new Window{sdl, !windowed, windowedstart, byhand};
}

void windowsizes(Window* w, int32_t& winw, int32_t& winh, int32_t& pixw, int32_t& pixh) {
    winw = winh = pixw = pixh = 0;
    if (w == nullptr || w->sdl == nullptr)
        return;
#ifndef __EMSCRIPTEN__
    if (isdriver("x11")) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        XWindowAttributes a;
        if (SDL_GetWindowWMInfo(w->sdl, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
            XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a) != 0) {
            winw = pixw = a.width;  // X11 has no scaled coordinates: window units are pixels
            winh = pixh = a.height;
            return;
        }
    }
#endif
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(w->sdl, &ww, &wh);
    SDL_GetWindowSizeInPixels(w->sdl, &pw, &ph);
    winw = ww;
    winh = wh;
    pixw = pw;
    pixh = ph;
}

void setfullscreen(Window* w, bool on, int32_t framew, int32_t frameh) {
    if (w == nullptr || on == w->fullscreen)
        return;
    w->fullscreen = on;
    if (on) {
        w->byhand = fullscreenbyhand();
        if (!w->byhand) {
            SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        const SDL_Rect bounds = displaybounds(w->sdl, framew, frameh);
        SDL_SetWindowBordered(w->sdl, SDL_FALSE);
        SDL_SetWindowPosition(w->sdl, bounds.x, bounds.y);
        SDL_SetWindowSize(w->sdl, bounds.w, bounds.h);
        SDL_RaiseWindow(w->sdl);
        return;
    }
    if (!w->byhand)
        SDL_SetWindowFullscreen(w->sdl, 0);
#ifdef __EMSCRIPTEN__
    // Back in the page, the canvas takes the size the page gives it.
    return;
#endif
    w->byhand = false;
    SDL_SetWindowBordered(w->sdl, SDL_TRUE);
    const int32_t k = windowedmultiple(SDL_GetWindowDisplayIndex(w->sdl), framew, frameh);
    SDL_SetWindowSize(w->sdl, framew * k, frameh * k);
    SDL_SetWindowPosition(w->sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool fullscreenleft(Window* w) {
#ifdef __EMSCRIPTEN__
    // SDL keeps its full-screen flag while a request waits for the player's next input, and drops it
    // when the page leaves full screen.
    return w != nullptr && w->fullscreen &&
           (SDL_GetWindowFlags(w->sdl) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) == 0;
#else
    (void)w;
    return false;
#endif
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

namespace {

// The end of a program that can show nothing any more: the routines that must run, the line that
// says why, and the exit code, with nothing else of the program's run.
[[noreturn]] void endshowingnothing(const char* what, const char* why) {
    // A second thread that notices the loss waits for the first to end the process.
    if (ending.exchange(true))
        for (;;)
            pause();
    for (auto& slot : lostprocs)
        if (void (*proc)() = slot.load())
            proc();
    std::fprintf(stderr, "%s: %s (%s); the game ends.\n", caption.c_str(), what, why);
    std::fflush(stderr);
    std::_Exit(displaylostcode);
}

} // namespace

void displaylost(const char* why) { endshowingnothing("the display has gone", why); }

void windowunusable(const char* why) { endshowingnothing("nothing can draw in the window any more", why); }

bool displaygone() {
#ifdef __EMSCRIPTEN__
    return false;  // a page's canvas cannot lose its display
#else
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
#endif
}

} // namespace plat
