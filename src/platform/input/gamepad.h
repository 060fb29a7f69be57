// Game controllers through SDL's GameController (hotplug, SDL's mapping database): in a level the pad
// holds the riding keys for key polling; on the menus it moves the game's own cursor, clicks, and
// presses Enter and Esc through the main form's handlers.
#pragma once

#include <cstdint>

namespace plat {

class InputHandlers;

// Starts SDL's game-controller subsystem. Pads plugged in now or later arrive as hotplug events;
// their mappings come from SDL's database, extended by SDL_GAMECONTROLLERCONFIG or
// SDL_GAMECONTROLLERCONFIG_FILE. False when there is no controller support (the game runs without).
bool gamepadstart();

// Takes one SDL event: a pad plugged in or out, or a button pressed or let go, handed to the form as
// the key or mouse event it stands for. False for any other event.
bool gamepadevent(InputHandlers& form, const void* sdlevent);

// Once per frame: on the menus the left stick or the D-pad moves the cursor, at full tilt across the
// width of the screen in 1.5 s (90 frames at the game's 60 frames per second).
void gamepadframe(InputHandlers& form);

// The mouse moved: the pad's cursor goes on from the pointer's frame position.
void gamepadpointer(int32_t x, int32_t y);

// What the pad drives: the rider in a level (true) or the cursor on the menus (false, the start).
void setpadlevel(bool inlevel);

// Whether a pad holds the key with this virtual-key code right now: Left or Right (D-pad or left
// stick), Up (D-pad up), Ctrl (A pressed in a level), Esc (B or Back).
bool padholds(uint8_t vk);

// Pads open now.
int gamepadcount();

// Back to a fresh process's pad state, for running the program again in one process: the cursor at
// the top left, driving the cursor, no button held. Pads SDL still has open stay open.
void resetgamepad();

// The size of the frame the cursor moves over (its frame coordinates), before the first pad event.
void setpadframe(int32_t framew, int32_t frameh);

} // namespace plat
