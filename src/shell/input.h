// Key polling: `keys`, the one TKey, asks whether a key is held at this moment.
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

// Module start-up: registers the release of `keys` as an exit routine, then creates `keys`.
void initinputmodule();
