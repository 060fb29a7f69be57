// Whole-game test harness on the real message loop under SDL's dummy drivers.
#include "harness.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "display/display.h"
#include "display/palette.h"
#include "gameassets.h"
#include "platform/core/random.h"
#include "platform/input/keyboard.h"
#include "platform/video/sdlwindow.h"
#include "platform/video/video.h"
#include "shell/dorvelgame.h"
#include "shell/screens.h"

namespace harness {
namespace {

// Drives one run of the game from a test. start() opens the program, pass() moves its loop on by
// one step, and runframes(), until(), tochoice() and finish() are all built on pass(). Input
// helpers only queue SDL events, so nothing reacts to them until a later pass. started_ and ended_
// gate this: before start() and after the end, pass() does nothing but report ended. The window is
// reached through the global DorvelWindow, while form_ holds its ownership until the closing pass
// hands it over.
struct sdlkeyof {
    SDL_Keycode sym;
    SDL_Scancode scancode;
};

// Letters and 1 to 9 run consecutively in both SDL numberings, so an offset is enough: 67 ('C')
// gives SDLK_a + 2, which is SDLK_c. Lower-case letters are not accepted and throw like any other
// unlisted code.
sdlkeyof keyofvk(uint16_t vk) {
    if (vk >= 'A' && vk <= 'Z')
        return {SDLK_a + (vk - 'A'), static_cast<SDL_Scancode>(SDL_SCANCODE_A + (vk - 'A'))};
    if (vk >= '1' && vk <= '9')
        return {SDLK_1 + (vk - '1'), static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (vk - '1'))};
    switch (vk) {
    // Zero stands apart because SDL's scancodes put it after 9, while its keycode comes before 1.
    case '0': return {SDLK_0, SDL_SCANCODE_0};
    case 8: return {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE};
    case 9: return {SDLK_TAB, SDL_SCANCODE_TAB};
    case 13: return {SDLK_RETURN, SDL_SCANCODE_RETURN};
    case 16: return {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT};
    case 17: return {SDLK_LCTRL, SDL_SCANCODE_LCTRL};
    case 18: return {SDLK_LALT, SDL_SCANCODE_LALT};
    case 27: return {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE};
    case 32: return {SDLK_SPACE, SDL_SCANCODE_SPACE};
    case 37: return {SDLK_LEFT, SDL_SCANCODE_LEFT};
    case 38: return {SDLK_UP, SDL_SCANCODE_UP};
    case 39: return {SDLK_RIGHT, SDL_SCANCODE_RIGHT};
    case 40: return {SDLK_DOWN, SDL_SCANCODE_DOWN};
    default: throw std::invalid_argument("harness: no SDL key for virtual key " + std::to_string(vk));
    }
}

// Input after the program has ended has nobody to go to and is dropped.
void push(SDL_Event& e) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return;
    // Only a negative result is an error; SDL returns 0 when an event filter drops the event.
    if (SDL_PushEvent(&e) < 0)
        throw std::runtime_error(std::string("harness: SDL_PushEvent failed: ") + SDL_GetError());
}

} // namespace

// Packs the test palette's entry as 0x00RRGGBB: seed 32 and index 10 give 0x0A20F5.
uint32_t rgbof(uint8_t seed, uint8_t index) {
    return (static_cast<uint32_t>(index) << 16) | (static_cast<uint32_t>(seed) << 8) | (255u - index);
}

Harness::Harness() {
    olddir_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "dorvel-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("harness: cannot make a working directory");
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    // SDL reads these when it starts its video and audio, so they have to be set before start().
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

Harness::~Harness() {
    // An exception leaving a destructor would terminate the whole test binary, so a failing
    // shutdown is swallowed and the clean-up below still runs.
    try {
        finish();
    } catch (...) {
    }
    // The hook captures this and writes to messages_, so it must be gone before the members are
    // destroyed.
    plat::setmessagehook(nullptr);
    plat::releaseheldkeys();
    if (tick_)
        plat::setbrowserloop(false);
    std::error_code ec;
    // Leaves the folder before removing it; the error_code overloads keep both calls from
    // throwing.
    std::filesystem::current_path(olddir_, ec);
    std::filesystem::remove_all(dir_, ec);
}

void Harness::writefile(const std::string& name, const std::vector<uint8_t>& bytes) { writebytes(dir_ + "/" + name, bytes); }

void Harness::writemain(const std::vector<writers::member>& members) { writearchive(dir_ + "/Dorvel.stf", members); }

void Harness::writeextras(const std::vector<writers::member>& members) { writearchive(dir_ + "/Extras.stf", members); }

void Harness::start() {
    if (started_)
        throw std::logic_error("harness: the program runs once per harness");
    // Installed before the units start so that messages from start-up are recorded too. Both lists
    // grow together, so entry i of one belongs to entry i of the other.
    plat::setmessagehook([this](const std::string& text) {
        messages_.push_back(text);
        openatmessage_.push_back(displayopen);
    });
    resetprogram();
    plat::application().reset();
    plat::releaseheldkeys();
    initunits();
    form_ = openprogram();
    if (!form_)
        throw std::runtime_error("harness: SDL's event system did not start");
    // Set last: if anything above throws, finish() and pass() treat the program as never started.
    started_ = true;
}

void Harness::browserloop(std::function<void()> tick, uint64_t within) {
    tick_ = std::move(tick);
    within_ = within;
    // Tests the member because the parameter has been moved from. An empty tick switches back to
    // the ordinary loop.
    plat::setbrowserloop(tick_ != nullptr);
}

plat::LoopPass Harness::pass() {
    if (!started_ || ended_)
        return plat::LoopPass::ended;
    // Starting from queued lets the animation-frame loop below run at least once.
    plat::LoopPass r = plat::LoopPass::queued;
    if (!tick_) {
        r = plat::application().handlepass(*DorvelWindow, false);
    } else {
        // A screen's fades may queue a few seconds of frames; more than a minute of them is a fault.
        constexpr int most = 60 * 60;
        // 60 * 60 is 3600 frames, one minute at 60 frames a second. The loop stops at the first
        // result other than queued.
        for (int i = 0; i < most && r == plat::LoopPass::queued; ++i) {
            tick_();
            ++animationframes_;
            r = plat::application().animationframe(*DorvelWindow, within_);
        }
        if (r == plat::LoopPass::queued)
            throw std::runtime_error("harness: the browser's loop showed queued frames for a minute");
    }
    // Waits for the first pass that leaves the startup state, since a seed set earlier would be
    // overwritten by start-up's own. seeded_ is set even when the seed is kept, so this happens
    // once per run.
    if (!seeded_ && state != startup) {
        // Start-up has run and seeded the generator from the clock: from here on it repeats.
        if (!keepseed_)
            plat::randseed(seed_);
        seeded_ = true;
    }
    if (r == plat::LoopPass::ended) {
        closeprogram(std::move(form_));
        ended_ = true;
    }
    return r;
}

// Passes that do not report idle use up n without being counted, so the result can be less than n.
int Harness::runframes(int n) {
    int frames = 0;
    for (int i = 0; i < n && !ended_; ++i)
        if (pass() == plat::LoopPass::idle)
            ++frames;
    return frames;
}

bool Harness::until(const std::function<bool()>& pred, int maxframes) {
    for (int i = 0; i < maxframes; ++i) {
        // Checked before ended_, so a condition that comes true in the very pass that ends the
        // program still counts.
        if (pred())
            return true;
        if (ended_)
            return false;
        pass();
    }
    // One last look after the final pass: with maxframes 3 the condition is tested up to four
    // times, and with 0 it is tested once.
    return pred();
}

void Harness::tochoice() {
    start();
    if (!until([] { return state == title; }, 100))
        throw std::runtime_error("harness: the title never came");
    // The button release is still queued when click() returns; the first pass of the wait below
    // delivers it.
    click(10, 10);
    if (!until([] { return state == choice; }, 10))
        throw std::runtime_error("harness: the rider choice never came");
}

void Harness::finish() {
    if (!started_ || ended_)
        return;
    // The close request takes effect in the pass that follows, which also runs the exit routines.
    // A second call returns early once ended_ is set.
    DorvelWindow->close();
    pass();
}

TDorvelWindow& Harness::window() const {
    if (DorvelWindow == nullptr)
        throw std::logic_error("harness: no main window");
    return *DorvelWindow;
}

uint32_t Harness::windowid() const {
    if (DorvelWindow == nullptr || DorvelWindow->handle() == nullptr)
        return 0;
    return SDL_GetWindowID(DorvelWindow->handle()->sdl);
}

// The window pixel at the middle of the run of window pixels that lands on frame pixel (fx, fy).
void Harness::frametowindow(int32_t fx, int32_t fy, int32_t& wx, int32_t& wy) const {
    int w = 640, h = 480;
    if (DorvelWindow != nullptr && DorvelWindow->handle() != nullptr)
        SDL_GetWindowSize(DorvelWindow->handle()->sdl, &w, &h);
    // Searches by running the platform's own window-to-frame mapping over every position, so it
    // follows whatever scaling is in force. If a 1280-wide window shows the frame doubled, frame
    // column 10 covers window columns 20 and 21, and (20 + 21) / 2 picks 20. In a window too small
    // to show every frame pixel, a target may have no position, which throws.
    auto find = [](int size, int target, auto&& map) {
        int first = -1, last = -1;
        for (int p = 0; p < size; ++p) {
            if (map(p) == target) {
                if (first < 0)
                    first = p;
                last = p;
            }
        }
        if (first < 0)
            throw std::invalid_argument("harness: no window position shows frame position " + std::to_string(target));
        return (first + last) / 2;
    };
    // Each axis is searched alone with the other coordinate at 0, which relies on x and y being
    // mapped independently.
    wx = find(w, fx, [](int p) {
        int32_t x = 0, y = 0;
        plat::windowtoframe(p, 0, x, y);
        return x;
    });
    wy = find(h, fy, [](int p) {
        int32_t x = 0, y = 0;
        plat::windowtoframe(0, p, x, y);
        return y;
    });
}

void Harness::move(int32_t x, int32_t y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowid();
    frametowindow(x, y, e.motion.x, e.motion.y);
    push(e);
}

// The event's own x and y stay 0, so the pointer has to be placed with move() first, as click()
// does.
void Harness::mousedown(uint8_t sdlbutton) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = windowid();
    e.button.button = sdlbutton;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    push(e);
}

void Harness::mouseup(uint8_t sdlbutton) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.windowID = windowid();
    e.button.button = sdlbutton;
    e.button.state = SDL_RELEASED;
    e.button.clicks = 1;
    push(e);
}

void Harness::click(int32_t x, int32_t y, uint8_t sdlbutton) {
    move(x, y);
    mousedown(sdlbutton);
    // Lets the game handle the press in a pass of its own before the release is queued.
    runframes(1);
    mouseup(sdlbutton);
}

void Harness::sdlkey(bool down, int32_t sdlkeycode, int32_t sdlscancode, uint16_t sdlmod, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowid();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sdlkeycode;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(sdlscancode);
    e.key.keysym.mod = sdlmod;
    push(e);
}

void Harness::keydown(uint16_t vk, bool repeat, uint16_t sdlmod) {
    // Looked up first, so an unknown key throws before anything is queued or held.
    const sdlkeyof k = keyofvk(vk);
    sdlkey(true, k.sym, k.scancode, sdlmod, repeat);
    // The polled state changes at once, while the queued event waits for the next pass. The cast
    // loses nothing, as keyofvk accepts no code above 90.
    plat::holdkey(static_cast<uint8_t>(vk), true);
}

void Harness::keyup(uint16_t vk, uint16_t sdlmod) {
    const sdlkeyof k = keyofvk(vk);
    sdlkey(false, k.sym, k.scancode, sdlmod, false);
    plat::holdkey(static_cast<uint8_t>(vk), false);
}

void Harness::key(uint16_t vk) {
    keydown(vk);
    runframes(1);
    keyup(vk);
}

void Harness::type(const std::string& text) {
    // An SDL text event has a fixed buffer, and one byte of it goes to the terminating zero. With
    // a 32-byte buffer, 70 bytes are sent as 31, 31 and 8; empty text sends nothing.
    for (size_t at = 0; at < text.size(); at += SDL_TEXTINPUTEVENT_TEXT_SIZE - 1) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowid();
        const std::string chunk = text.substr(at, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        SDL_strlcpy(e.text.text, chunk.c_str(), sizeof e.text.text);
        push(e);
    }
}

void Harness::windowevent(uint8_t sdlwindowevent) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowid();
    e.window.event = sdlwindowevent;
    push(e);
}

const std::vector<uint32_t>& Harness::frame() const { return plat::lastframe(); }

uint32_t Harness::pixel(int32_t x, int32_t y) const {
    const std::vector<uint32_t>& f = frame();
    const size_t at = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
    // A negative coordinate wraps in at, but is rejected here before at is used as an index. The
    // size test covers the empty frame before the first flip. Pixels lie row by row: (5, 2) is 2 *
    // 640 + 5 = 1285.
    if (x < 0 || y < 0 || x >= 640 || y >= 480 || at >= f.size())
        throw std::out_of_range("harness: no such pixel in the presented frame");
    return f[at];
}

// Reads the palette as it stands now, so during a fade the result differs from the full colour.
uint32_t Harness::shown(uint8_t colour) const {
    const plat::PaletteEntry& p = shownpalette[colour];
    return (static_cast<uint32_t>(p.red) << 16) | (static_cast<uint32_t>(p.green) << 8) | p.blue;
}

fadeinwatch::fadeinwatch(std::function<void()> seen) {
    // Starts from the current state, so a palette already at full does not trigger a call. The
    // flag is shared because the lambda's call operator is const and std::function may copy it;
    // all copies must see the same flag.
    auto atfull = std::make_shared<bool>(shownpalette == savedpalette);
    setpalettewatch([seen = std::move(seen), atfull](const tpalette& p) {
        const bool full = p == savedpalette;
        // Fires only on the change from not full to full: the sequence full, dimmed, full, full
        // makes one call, at the third step.
        if (full && !*atfull)
            seen();
        *atfull = full;
    });
}

fadeinwatch::~fadeinwatch() { setpalettewatch(nullptr); }

} // namespace harness
