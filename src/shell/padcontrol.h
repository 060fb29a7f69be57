// What a gamepad does in the game: in a level the pad holds the riding keys for key polling; on the
// menus it moves the game's own cursor, clicks, and presses Enter and Esc through the main form's
// handlers. The platform reads the pads; the meaning of their buttons and sticks is here.
#pragma once

#include <cstdint>

#include "platform/input/handlers.h"

// A pad's button pressed or let go, and a pad unplugged (which lets go of all it held): as the key or
// mouse event each stands for, handed to `form`.
void padpressed(plat::InputHandlers& form, int32_t pad, plat::PadButton button);
void padreleased(plat::InputHandlers& form, int32_t pad, plat::PadButton button);
void padunplugged(plat::InputHandlers& form, int32_t pad);

// Once per frame: on the menus the left stick or the D-pad moves the cursor, at full tilt across the
// width of the screen in 1.5 s (90 frames at the game's 60 frames per second).
void padframe(plat::InputHandlers& form);

// The mouse moved: the pad's cursor goes on from the pointer's frame position. The moves the pad's
// cursor makes itself reach the same handler and are no mouse's.
void padpointer(int32_t x, int32_t y);

// What the pad drives: the rider in a level (true) or the cursor on the menus (false, the start).
void setpadlevel(bool inlevel);

// Whether a pad holds the key with this virtual-key code right now: Left or Right (D-pad or left
// stick), Up (D-pad up), Ctrl (A pressed in a level), Esc (B or Back).
bool padholds(uint8_t vk);

// Back to a fresh process's pad state, for running the program again in one process: the cursor at
// the top left, driving the cursor, no button held. Pads SDL still has open stay open.
void resetpad();

// The size of the frame the cursor moves over (its frame coordinates), before the first pad event.
void setpadframe(int32_t framew, int32_t frameh);
