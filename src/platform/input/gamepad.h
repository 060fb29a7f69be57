// Game controllers through SDL's GameController (hotplug, SDL's mapping database): the pads open, their
// buttons as events for the form's handlers, and what each pad holds at this moment. What the buttons
// and sticks mean is the game's.
#pragma once

#include <cstdint>

namespace plat {

class InputHandlers;

// Starts SDL's game-controller subsystem. Pads plugged in now or later arrive as hotplug events;
// their mappings come from SDL's database, extended by SDL_GAMECONTROLLERCONFIG or
// SDL_GAMECONTROLLERCONFIG_FILE. False when there is no controller support (the game runs without).
bool gamepadstart();

// Takes one SDL event: a pad plugged in (opened) or out (closed, then told to the form), or a button
// pressed or let go, handed to the form's pad handlers. False for any other event.
bool gamepadevent(InputHandlers& form, const void* sdlevent);

// Whether the controller subsystem is up; when SDL has gone down since, the pads it closed are
// forgotten and this is false.
bool gamepadrunning();

// Pads open now.
int gamepadcount();

// What one pad holds at this moment: its D-pad and its left stick's axes (−32768 … 32767).
struct PadState {
    int32_t pad = -1;  // the pad's id, as its button events give it
    bool dpadleft = false, dpadright = false, dpadup = false, dpaddown = false;
    int32_t leftx = 0, lefty = 0;
};
// Pad `index` of the gamepadcount() open now.
PadState padstate(int index);

// A stick axis's tilt beyond the dead zone that resting sticks drift inside, −1 … 1.
double sticktilt(int32_t axis);

} // namespace plat
