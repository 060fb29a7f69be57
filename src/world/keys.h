// Key polling: `keys`, the one TKey, which asks whether a key is held at this moment, and the
// virtual-key codes of the keys the game polls.
#pragma once

#include <cstdint>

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

// Module start-up: registers the release of `keys` as an exit routine, then creates `keys`.
void initinputmodule();
