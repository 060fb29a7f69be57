// SDL's key modifiers, mouse buttons and typed text in the terms the input handlers take them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input/handlers.h"

namespace plat {

// The Shift, Alt and Ctrl bits of an SDL key modifier state.
ShiftState shiftofmods(uint16_t sdlmod);

// The handlers' button and its ShiftState bit (0 for the extra buttons) for an SDL mouse button;
// false for a button they have no name for.
bool buttonof(uint8_t sdlbutton, MouseButton& button, ShiftState& bit);

// UTF-8 text as the 8-bit characters a window receives: code points up to 255 as themselves
// (Latin-1), anything else as '?', the way a window with a Western code page would receive it.
std::string eightbittext(const char* text);

} // namespace plat
