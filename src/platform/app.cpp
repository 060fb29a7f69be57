// The application framework on SDL2: main form, event dispatch, message loop with idle handler,
// message box, system cursor and the media-player notification event.
#include "platform/app.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/core/cputime.h"
#include "platform/core/page.h"
#include "platform/events.h"
#include "platform/input/gamepad.h"
#include "platform/input/keyboard.h"
#include "platform/input/translate.h"
#include "platform/video/screenshot.h"
#include "platform/video/sdlwindow.h"
#include "platform/video/video.h"
#include "platform/video/window.h"

namespace plat {
namespace {

// The event type that carries a media-player notification to the loop.
Uint32 medianotifytype() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

std::function<void(const std::string&)>& messagehook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

Window* mainwindow = nullptr;    // the window of the live main form, parent of message boxes
const Form* mainform = nullptr;  // the live main form, whose caption titles message boxes
bool cursorshown = true;
bool focused = true;             // the window is taken to have the focus until told otherwise
bool minimised = false;
uint32_t buttonsheld = 0;        // mouse buttons held, as ShiftState bits

// A point of the window in frame coordinates; before the display is open, the window's point kept
// within the frame.
void pointtoframe(const Form& form, int32_t wx, int32_t wy, int32_t& fx, int32_t& fy) {
    if (videoisopen()) {
        windowtoframe(wx, wy, fx, fy);
        return;
    }
    fx = std::clamp(wx, 0, std::max(form.framewidth() - 1, 0));
    fy = std::clamp(wy, 0, std::max(form.frameheight() - 1, 0));
}

} // namespace

void postmedianotify() {
    SDL_Event e{};
    e.type = medianotifytype();
    SDL_PushEvent(&e);
}

Form::Form(const std::string& caption, int32_t framew, int32_t frameh)
    : caption_(caption), framew_(framew), frameh_(frameh) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        window_ = createwindow(caption, true, framew, frameh);
    mainwindow = window_;
    mainform = this;
    focused = true;
    minimised = false;
    buttonsheld = 0;
}

Form::~Form() {
    if (mainwindow == window_)
        mainwindow = nullptr;
    if (mainform == this)
        mainform = nullptr;
    destroywindow(window_);
}

bool Form::active() const { return focused && !minimised; }

void Form::close() { application().terminate(); }

Application& application() {
    static Application app;
    return app;
}

bool Application::initialize() {
    // SDL handles SIGINT and SIGTERM by queueing a quit event, which closes the main form.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    if (!sdlstart() && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return false;
    medianotifytype();
    gamepadstart();  // without controller support the game simply has no pad
    return true;
}

void Application::reset() {
    terminated_ = false;
    swallowenter_ = false;
    passes_ = 0;
    focused = true;
    minimised = false;
    buttonsheld = 0;
}

#ifdef __EMSCRIPTEN__
namespace {

// The browser calls the loop once per animation frame (or, for a time demo, as often as it can) and
// must get control back each time.
struct BrowserLoop {
    Form* form = nullptr;
    std::function<void()> ended;
    double last = 0;                           // when the previous animation frame came, in ms
    double period = 1000.0 / 60;               // the time between animation frames, smoothed
    int timing = EM_TIMING_RAF, timingvalue = 1;
};

BrowserLoop browserloopstate;

void browserframe(void* arg) {
    BrowserLoop& loop = *static_cast<BrowserLoop*>(arg);
    const double now = emscripten_get_now();
    if (loop.last > 0)
        loop.period += (std::clamp(now - loop.last, 1.0, 1000.0 / 60) - loop.period) / 8;
    loop.last = now;
    // A queued frame goes out at the animation frame nearest the time it is due.
    const auto within = static_cast<uint64_t>(loop.period * 1000 / 2);
    const LoopPass pass = application().animationframe(*loop.form, within);
    addloopus(static_cast<uint64_t>((emscripten_get_now() - now) * 1000));
    if (pass == LoopPass::ended) {
        emscripten_cancel_main_loop();
        std::function<void()> ended = std::move(loop.ended);
        if (ended)
            ended();
        return;
    }
    // Setting a GL swap interval sets the browser loop's timing too (SDL does it for vsync): the
    // loop keeps its own.
    int mode = 0, value = 0;
    emscripten_get_main_loop_timing(&mode, &value);
    if (mode != loop.timing || value != loop.timingvalue)
        emscripten_set_main_loop_timing(loop.timing, loop.timingvalue);
}

} // namespace
#endif

void Application::run(Form& mainform, std::function<void()> ended) {
#ifdef __EMSCRIPTEN__
    setbrowserloop(true);
    BrowserLoop& loop = browserloopstate;
    loop = BrowserLoop{};
    loop.form = &mainform;
    loop.ended = std::move(ended);
    // A time demo runs as fast as it can; a game at the display's animation frames.
    if (freerunning()) {
        loop.timing = EM_TIMING_SETIMMEDIATE;
        loop.timingvalue = 0;
    }
    emscripten_set_main_loop_arg(browserframe, &loop, 0, 0);
    emscripten_set_main_loop_timing(loop.timing, loop.timingvalue);
#else
    while (handlepass(mainform, true) != LoopPass::ended) {
    }
    if (ended)
        ended();
#endif
}

LoopPass Application::animationframe(Form& mainform, uint64_t within) {
    bool shown = false;
    if (videodrain(within, &shown))
        return LoopPass::queued;
    const LoopPass pass = handlepass(mainform, false);
    // Nothing ran (no screen, or the window inactive): a palette change still waiting goes out, as
    // before the waiting loop sleeps.
    if (pass == LoopPass::waited)
        videoidle();
    // What the pass made that is due now goes out in this animation frame, unless one already did:
    // the browser shows only the last picture of an animation frame.
    if (!shown)
        videodrain(within);
    return pass;
}

LoopPass Application::handlepass(Form& mainform, bool mayblock) {
    ++passes_;
    SDL_Event e;
    while (!terminated_ && SDL_PollEvent(&e) != 0)
        dispatch(mainform, &e);
    if (terminated_)
        return LoopPass::ended;
    if (mainform.active() && mainform.idlework() && onidle) {
        bool done = false;
        onidle(done);
        if (terminated_)
            return LoopPass::ended;
        if (done && mayblock) {
            videoidle();  // a palette change still waiting goes on screen before the loop sleeps
            SDL_WaitEvent(nullptr);
        }
        return LoopPass::idle;
    }
    // Inactive, or nothing to run: sleep until something happens instead of spinning.
    if (mayblock) {
        videoidle();
        SDL_WaitEvent(nullptr);
    }
    return LoopPass::waited;
}

void Application::dispatch(Form& form, const void* event) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(event);
    if (gamepadevent(form, event))
        return;
    switch (e.type) {
    case SDL_QUIT:
        // Wayland reports a compositor that went away as a quit request; that is no quit by the user.
        if (displaygone())
            displaylost("the Wayland compositor closed the connection");
        form.close();
        return;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: form.close(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focused = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: focused = false; break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: minimised = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: minimised = false; break;
        default: break;
        }
        return;
    case SDL_KEYDOWN: {
        // The first key takes the full screen the player's settings ask for, unless it is Alt+Enter,
        // which chooses for itself; a modifier pressed alone is not yet a key.
        const SDL_Keycode sym = e.key.keysym.sym;
        const bool modifier = sym == SDLK_LALT || sym == SDLK_RALT || sym == SDLK_LCTRL || sym == SDLK_RCTRL ||
                              sym == SDLK_LSHIFT || sym == SDLK_RSHIFT || sym == SDLK_LGUI || sym == SDLK_RGUI;
        const bool altenter = sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0;
        if (!modifier && takefullscreenatinput() && !altenter)
            togglefullscreen();
        // F12 belongs to the platform as well: it saves the frame on screen. The game never sees it.
        if (e.key.keysym.sym == SDLK_F12) {
            if (e.key.repeat == 0)
                screenshot(form.caption());
            return;
        }
        const bool numlock = (e.key.keysym.mod & KMOD_NUM) != 0;
        // Alt+Enter belongs to the platform, whatever the player bound: it switches between full
        // screen and a window.
        if (virtualkey(e.key.keysym.sym, e.key.keysym.scancode, numlock) == 13 && (e.key.keysym.mod & KMOD_ALT) != 0) {
            if (e.key.repeat == 0 && mainwindow != nullptr) {
                const bool was = mainwindow->fullscreen;
                togglefullscreen();
                if (mainwindow->fullscreen != was && ondisplayswitched)
                    ondisplayswitched(mainwindow->fullscreen);
            }
            swallowenter_ = true;
            return;
        }
        uint16_t vk = gamekey(e.key.keysym.sym, e.key.keysym.scancode, numlock);
        if (vk != 0)
            form.FormKeyDown(vk, shiftofmods(e.key.keysym.mod));
        char c = controlchar(e.key.keysym.sym);
        if (c != 0)
            form.FormKeyPress(c);
        return;
    }
    case SDL_KEYUP: {
        if (e.key.keysym.sym == SDLK_F12)
            return;
        const bool numlock = (e.key.keysym.mod & KMOD_NUM) != 0;
        if (virtualkey(e.key.keysym.sym, e.key.keysym.scancode, numlock) == 13 && swallowenter_) {
            swallowenter_ = false;
            return;
        }
        uint16_t vk = gamekey(e.key.keysym.sym, e.key.keysym.scancode, numlock);
        if (vk != 0)
            form.FormKeyUp(vk, shiftofmods(e.key.keysym.mod));
        return;
    }
    case SDL_TEXTINPUT:
        for (char c : eightbittext(e.text.text))
            form.FormKeyPress(c);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        MouseButton button;
        ShiftState bit = 0;
        if (!buttonof(e.button.button, button, bit))
            return;
        if (e.type == SDL_MOUSEBUTTONDOWN && takefullscreenatinput())
            togglefullscreen();
        if (e.type == SDL_MOUSEBUTTONDOWN)
            buttonsheld |= bit;
        else
            buttonsheld &= ~bit;
        int32_t fx = 0, fy = 0;
        pointtoframe(form, e.button.x, e.button.y, fx, fy);
        ShiftState shift = shiftofmods(SDL_GetModState()) | buttonsheld;
        if (e.type == SDL_MOUSEBUTTONDOWN)
            form.FormMouseDown(button, shift, fx, fy);
        else
            form.FormMouseUp(button, shift, fx, fy);
        return;
    }
    case SDL_MOUSEMOTION: {
        int32_t fx = 0, fy = 0;
        pointtoframe(form, e.motion.x, e.motion.y, fx, fy);
        form.FormMouseMove(shiftofmods(SDL_GetModState()) | buttonsheld, fx, fy);
        return;
    }
    default:
        if (e.type == medianotifytype())
            form.MediaPlayerNotify();
        return;
    }
}

void setmessagehook(std::function<void(const std::string&)> hook) { messagehook() = std::move(hook); }

void messagebox(const std::string& text) {
    if (messagehook()) {
        messagehook()(text);
        return;
    }
    if (onpage()) {
        pagemessage(text);  // a page cannot stop for a box: the text goes on the page
        return;
    }
    bool shown = false;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && !headless()) {
        SDL_Window* parent = mainwindow != nullptr ? mainwindow->sdl : nullptr;
        const char* title = mainform != nullptr ? mainform->caption().c_str() : "";
        shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text.c_str(), parent) == 0;
    }
    if (!shown)
        std::fprintf(stderr, "%s\n", text.c_str());
}

void showsystemcursor(bool show) {
    cursorshown = show;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool systemcursorshown() { return cursorshown; }

} // namespace plat
