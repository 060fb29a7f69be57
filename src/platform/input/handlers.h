// What a window hands its input to: key, character, mouse and pad handlers, with the modifier keys
// and buttons held. The main form implements them.
#pragma once

#include <cstdint>

namespace plat {

// Modifier keys and mouse buttons held during an event, as a set of bits.
using ShiftState = uint32_t;
constexpr ShiftState ssShift = 0x01;
constexpr ShiftState ssAlt = 0x02;
constexpr ShiftState ssCtrl = 0x04;
constexpr ShiftState ssLeft = 0x08;
constexpr ShiftState ssRight = 0x10;
constexpr ShiftState ssMiddle = 0x20;

enum class MouseButton { left, right, middle, extra1, extra2 };

// A pad's buttons, by their place on the pad (SDL's mapping puts every pad's in these places).
enum class PadButton { a, b, back, start, other };

// Key codes are Windows virtual-key codes, characters are 8-bit, mouse positions are in the
// coordinates of the frame; a pad is told by its id.
class InputHandlers {
public:
    virtual ~InputHandlers() = default;
    virtual void FormKeyDown(uint16_t& /*key*/, ShiftState /*shift*/) {}
    virtual void FormKeyUp(uint16_t& /*key*/, ShiftState /*shift*/) {}
    virtual void FormKeyPress(char& /*key*/) {}
    virtual void FormMouseDown(MouseButton /*button*/, ShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void FormMouseUp(MouseButton /*button*/, ShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void FormMouseMove(ShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void padpressed(int32_t /*pad*/, PadButton /*button*/) {}
    virtual void padreleased(int32_t /*pad*/, PadButton /*button*/) {}
    virtual void padunplugged(int32_t /*pad*/) {}
};

} // namespace plat
