// Game controllers on SDL's GameController: hotplug, buttons as the game's keys and clicks, the menu
// cursor, and the riding keys for key polling.
#include "platform/input/gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/input/handlers.h"

namespace plat {
namespace {

constexpr uint8_t vkenter = 13;
constexpr uint8_t vkcontrol = 17;
constexpr uint8_t vkescape = 27;
constexpr uint8_t vkleft = 37;
constexpr uint8_t vkup = 38;
constexpr uint8_t vkright = 39;

constexpr int stickdeadzone = 8000;     // of 32767: resting sticks drift inside this
constexpr int stickpressed = 16384;     // half tilt counts as a held Left or Right in a level
constexpr double crossingframes = 90;  // full tilt crosses the frame's width in 1.5 s at 60 a second
int32_t framewidth = 0;  // set by the main form
int32_t frameheight = 0;

struct Closer {
    void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};

struct Pad {
    std::unique_ptr<SDL_GameController, Closer> controller;
    SDL_JoystickID id = -1;
};

// What a button press did, so that letting go undoes exactly that, whatever screen runs by then.
enum class PadAction { jump, click, enter, escape };

struct Press {
    SDL_JoystickID id;
    uint8_t button;
    PadAction what;
};

std::vector<Pad> pads;
std::vector<Press> presses;
bool inlevel = false;
double cursorx = 0, cursory = 0;

// SDL_Quit closes every controller itself: our handles are then let go without closing them again.
bool running() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0)
        return true;
    for (Pad& p : pads)
        (void)p.controller.release();
    pads.clear();
    presses.clear();
    return false;
}

int32_t cursorpixel(double v, int32_t size) { return std::clamp(static_cast<int32_t>(v), 0, size - 1); }

void dopress(InputHandlers& form, SDL_JoystickID id, uint8_t button) {
    PadAction what;
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: what = inlevel ? PadAction::jump : PadAction::click; break;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK: what = PadAction::escape; break;
    case SDL_CONTROLLER_BUTTON_START: what = PadAction::enter; break;
    default: return;
    }
    presses.push_back({id, button, what});
    const int32_t x = cursorpixel(cursorx, framewidth), y = cursorpixel(cursory, frameheight);
    switch (what) {
    case PadAction::jump: break;  // seen by key polling only
    case PadAction::click: form.FormMouseDown(MouseButton::left, ssLeft, x, y); break;
    case PadAction::enter:
    case PadAction::escape: {
        // As the keyboard's key: the key event, then the control character it types.
        uint16_t key = what == PadAction::enter ? vkenter : vkescape;
        char c = static_cast<char>(key);
        form.FormKeyDown(key, 0);
        form.FormKeyPress(c);
        break;
    }
    }
}

void undo(InputHandlers& form, const Press& p) {
    switch (p.what) {
    case PadAction::jump: break;
    case PadAction::click:
        form.FormMouseUp(MouseButton::left, 0, cursorpixel(cursorx, framewidth), cursorpixel(cursory, frameheight));
        break;
    case PadAction::enter:
    case PadAction::escape: {
        uint16_t key = p.what == PadAction::enter ? vkenter : vkescape;
        form.FormKeyUp(key, 0);
        break;
    }
    }
}

void dorelease(InputHandlers& form, SDL_JoystickID id, uint8_t button) {
    auto it = std::find_if(presses.begin(), presses.end(), [&](const Press& p) { return p.id == id && p.button == button; });
    if (it == presses.end())
        return;
    const Press p = *it;
    presses.erase(it);
    undo(form, p);
}

void plugin(int deviceindex) {
    SDL_GameController* c = SDL_GameControllerOpen(deviceindex);
    if (c == nullptr)
        return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (std::any_of(pads.begin(), pads.end(), [id](const Pad& p) { return p.id == id; })) {
        SDL_GameControllerClose(c);  // already ours: SDL counted one more reference
        return;
    }
    pads.push_back({std::unique_ptr<SDL_GameController, Closer>(c), id});
}

// A pad that goes lets go of everything it held, so that no click or key stays down.
void unplug(InputHandlers& form, SDL_JoystickID id) {
    for (auto it = presses.begin(); it != presses.end();) {
        if (it->id == id) {
            const Press p = *it;
            it = presses.erase(it);
            undo(form, p);
        } else {
            ++it;
        }
    }
    std::erase_if(pads, [id](const Pad& p) { return p.id == id; });
}

bool button(const Pad& p, SDL_GameControllerButton b) { return SDL_GameControllerGetButton(p.controller.get(), b) != 0; }

int axis(const Pad& p, SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(p.controller.get(), a); }

// Tilt of a stick axis beyond the dead zone, −1 … 1.
double tilt(int v) {
    if (std::abs(v) <= stickdeadzone)
        return 0;
    const double t = (std::abs(v) - stickdeadzone) / static_cast<double>(32767 - stickdeadzone);
    return std::copysign(std::min(t, 1.0), static_cast<double>(v));
}

} // namespace

bool gamepadstart() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0)
        return true;
    (void)running();  // SDL went down since the last start: forget the pads it closed
    return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void setpadframe(int32_t framew, int32_t frameh) {
    framewidth = framew;
    frameheight = frameh;
}

bool gamepadevent(InputHandlers& form, const void* event) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(event);
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        if (running())
            plugin(e.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (running())
            unplug(form, e.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
        if (running())
            dopress(form, e.cbutton.which, e.cbutton.button);
        return true;
    case SDL_CONTROLLERBUTTONUP:
        if (running())
            dorelease(form, e.cbutton.which, e.cbutton.button);
        return true;
    default: return false;
    }
}

void gamepadframe(InputHandlers& form) {
    if (inlevel || !running())
        return;
    double dx = 0, dy = 0;
    for (const Pad& p : pads) {
        const int hx = button(p, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) - button(p, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        const int hy = button(p, SDL_CONTROLLER_BUTTON_DPAD_DOWN) - button(p, SDL_CONTROLLER_BUTTON_DPAD_UP);
        const double sx = tilt(axis(p, SDL_CONTROLLER_AXIS_LEFTX));
        const double sy = tilt(axis(p, SDL_CONTROLLER_AXIS_LEFTY));
        // The D-pad goes at full speed; otherwise the stick, as far as it is tilted.
        const double px = hx != 0 ? hx : sx, py = hy != 0 ? hy : sy;
        if (std::abs(px) > std::abs(dx))
            dx = px;
        if (std::abs(py) > std::abs(dy))
            dy = py;
    }
    if ((dx == 0 && dy == 0) || framewidth <= 0 || frameheight <= 0)
        return;
    const int32_t oldx = cursorpixel(cursorx, framewidth), oldy = cursorpixel(cursory, frameheight);
    cursorx = std::clamp(cursorx + dx * (framewidth / crossingframes), 0.0, framewidth - 1.0);
    cursory = std::clamp(cursory + dy * (framewidth / crossingframes), 0.0, frameheight - 1.0);
    const int32_t x = cursorpixel(cursorx, framewidth), y = cursorpixel(cursory, frameheight);
    if (x == oldx && y == oldy)
        return;
    const bool clicking = std::any_of(presses.begin(), presses.end(), [](const Press& p) { return p.what == PadAction::click; });
    form.FormMouseMove(clicking ? ssLeft : 0, x, y);
}

void gamepadpointer(int32_t x, int32_t y) {
    cursorx = x;
    cursory = y;
}

void setpadlevel(bool level) { inlevel = level; }

bool padholds(uint8_t vk) {
    if (!running())
        return false;
    if (vk == vkcontrol || vk == vkescape) {
        const PadAction want = vk == vkcontrol ? PadAction::jump : PadAction::escape;
        return std::any_of(presses.begin(), presses.end(), [want](const Press& p) { return p.what == want; });
    }
    for (const Pad& p : pads) {
        const int x = axis(p, SDL_CONTROLLER_AXIS_LEFTX);
        switch (vk) {
        case vkleft:
            if (button(p, SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x <= -stickpressed)
                return true;
            break;
        case vkright:
            if (button(p, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x >= stickpressed)
                return true;
            break;
        case vkup:
            if (button(p, SDL_CONTROLLER_BUTTON_DPAD_UP))
                return true;
            break;
        default: break;
        }
    }
    return false;
}

int gamepadcount() { return running() ? static_cast<int>(pads.size()) : 0; }

void resetgamepad() {
    presses.clear();
    inlevel = false;
    cursorx = 0;
    cursory = 0;
}

} // namespace plat
