// Input of the game: the main window's six input fields, and key polling through `keys`, the one
// TKey, which asks whether a key is held at this moment.
#pragma once

#include <cstdint>
#include <string>

constexpr uint8_t VK_CONTROL = 17;
constexpr uint8_t VK_ESCAPE = 27;
constexpr uint8_t VK_LEFT = 37;
constexpr uint8_t VK_UP = 38;
constexpr uint8_t VK_RIGHT = 39;
constexpr uint8_t VK_DOWN = 40;

class TKey {
public:
    virtual ~TKey() = default;
    bool isdown(uint8_t key) const;
};

extern TKey* keys;

// Where key polling gets its answers: null asks the keyboard (and pad) now; recording and playback
// of a run put their own answers here.
extern bool (*keypoll)(uint8_t vk);

// The six input fields of the main window. Its event handlers only record input here; the screens
// read and clear the fields on their next frame.
struct tinputfields {
    bool clicked = false;    // a mouse button is down (any button)
    bool enterdown = false;  // Enter is down
    bool escdown = false;    // Esc is down
    int32_t mousex = 0;      // pointer position in frame coordinates, 0 until the mouse first moves
    int32_t mousey = 0;
    std::string typed;       // the last six characters typed, oldest first
};

// The fields of the live main window (the window inherits them); null while there is no window.
extern tinputfields* windowinput;

// Module start-up: registers the release of `keys` as an exit routine, then creates `keys`.
void initinputmodule();
