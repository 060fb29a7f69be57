// SDL's key modifiers, mouse buttons and typed text as the input handlers take them.
#include "platform/input/translate.h"

#include <SDL.h>

namespace plat {

// SDL's KMOD masks cover the left and right keys alike, so either one sets the bit; lock states
// are dropped and the mouse-button bits stay clear.
ShiftState shiftofmods(uint16_t mod) {
    ShiftState s = 0;
    if (mod & KMOD_SHIFT)
        s |= ssShift;
    if (mod & KMOD_ALT)
        s |= ssAlt;
    if (mod & KMOD_CTRL)
        s |= ssCtrl;
    return s;
}

// The extra buttons have no ShiftState bit, so they give 0. On false, `button` and `bit` are left
// untouched.
bool buttonof(uint8_t sdlbutton, MouseButton& button, ShiftState& bit) {
    switch (sdlbutton) {
    case SDL_BUTTON_LEFT: button = MouseButton::left; bit = ssLeft; return true;
    case SDL_BUTTON_RIGHT: button = MouseButton::right; bit = ssRight; return true;
    case SDL_BUTTON_MIDDLE: button = MouseButton::middle; bit = ssMiddle; return true;
    case SDL_BUTTON_X1: button = MouseButton::extra1; bit = 0; return true;
    case SDL_BUTTON_X2: button = MouseButton::extra2; bit = 0; return true;
    default: return false;
    }
}

// Decodes UTF-8 into one byte per code point up to 0xFF: C3 A9 becomes (3 << 6) | 0x29 = E9.
std::string eightbittext(const char* text) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        uint32_t cp = *p;
        int extra = 0;
        if (cp >= 0xF0) {
            cp &= 0x07;
            extra = 3;
        } else if (cp >= 0xE0) {
            cp &= 0x0F;
            extra = 2;
        } else if (cp >= 0xC0) {
            cp &= 0x1F;
            extra = 1;
        } else if (cp >= 0x80) {
            extra = -1;  // a stray continuation byte
        }
        ++p;
        for (int i = 0; i < extra; ++i) {
            // The terminating zero fails this test too, so a cut-off sequence never reads past the
            // end. The offending byte is not consumed: C3 41 gives "?A".
            if ((*p & 0xC0) != 0x80) {
                extra = -1;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
        }
        out += extra < 0 || cp > 0xFF ? '?' : static_cast<char>(cp);
    }
    return out;
}

} // namespace plat
