// Game controllers on SDL's GameController: hotplug, button events for the form, and the pads' D-pads
// and sticks as they are held.
#include "platform/input/gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/input/handlers.h"

namespace plat {
namespace {

constexpr int stickdeadzone = 8000;  // of 32767: resting sticks drift inside this

struct Closer {
    void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};

struct Pad {
    std::unique_ptr<SDL_GameController, Closer> controller;
    SDL_JoystickID id = -1;
};

std::vector<Pad> pads;

// SDL_Quit closes every controller itself: our handles are then let go without closing them again.
bool running() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0)
        return true;
    for (Pad& p : pads)
        (void)p.controller.release();
    pads.clear();
    return false;
}

PadButton buttonof(uint8_t button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::a;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::b;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::back;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::start;
    default: return PadButton::other;
    }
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

// A pad that goes lets go of everything it held (the form hears of it first), then is closed.
void unplug(InputHandlers& form, SDL_JoystickID id) {
    form.padunplugged(id);
    std::erase_if(pads, [id](const Pad& p) { return p.id == id; });
}

bool button(const Pad& p, SDL_GameControllerButton b) { return SDL_GameControllerGetButton(p.controller.get(), b) != 0; }

int axis(const Pad& p, SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(p.controller.get(), a); }

} // namespace

bool gamepadstart() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0)
        return true;
    (void)running();  // SDL went down since the last start: forget the pads it closed
    return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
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
            form.padpressed(e.cbutton.which, buttonof(e.cbutton.button));
        return true;
    case SDL_CONTROLLERBUTTONUP:
        if (running())
            form.padreleased(e.cbutton.which, buttonof(e.cbutton.button));
        return true;
    default: return false;
    }
}

bool gamepadrunning() { return running(); }

int gamepadcount() { return running() ? static_cast<int>(pads.size()) : 0; }

PadState padstate(int index) {
    PadState s;
    if (!running() || index < 0 || index >= static_cast<int>(pads.size()))
        return s;
    const Pad& p = pads[static_cast<size_t>(index)];
    s.pad = p.id;
    s.dpadleft = button(p, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    s.dpadright = button(p, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    s.dpadup = button(p, SDL_CONTROLLER_BUTTON_DPAD_UP);
    s.dpaddown = button(p, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    s.leftx = axis(p, SDL_CONTROLLER_AXIS_LEFTX);
    s.lefty = axis(p, SDL_CONTROLLER_AXIS_LEFTY);
    return s;
}

double sticktilt(int32_t v) {
    if (std::abs(v) <= stickdeadzone)
        return 0;
    const double t = (std::abs(v) - stickdeadzone) / static_cast<double>(32767 - stickdeadzone);
    return std::copysign(std::min(t, 1.0), static_cast<double>(v));
}

} // namespace plat
