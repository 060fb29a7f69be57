// The keypad's keys as virtual keys: with NumLock on they are the digits, with NumLock off the cursor
// and editing keys, so that a player can steer and jump with keypad 4, 6 and 8.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/keyboard.h"

namespace {

TEST(KeypadTest, DigitsWithNumLockAndCursorKeysWithout) {
    struct Case {
        SDL_Keycode key;
        SDL_Scancode scancode;
        uint16_t numlockon, numlockoff;
    };
    const Case cases[] = {
        {SDLK_KP_4, SDL_SCANCODE_KP_4, 100, 37},  // Left
        {SDLK_KP_8, SDL_SCANCODE_KP_8, 104, 38},  // Up
        {SDLK_KP_6, SDL_SCANCODE_KP_6, 102, 39},  // Right
        {SDLK_KP_2, SDL_SCANCODE_KP_2, 98, 40},   // Down
        {SDLK_KP_7, SDL_SCANCODE_KP_7, 103, 36},  // Home
        {SDLK_KP_9, SDL_SCANCODE_KP_9, 105, 33},  // Page Up
        {SDLK_KP_1, SDL_SCANCODE_KP_1, 97, 35},   // End
        {SDLK_KP_3, SDL_SCANCODE_KP_3, 99, 34},   // Page Down
        {SDLK_KP_5, SDL_SCANCODE_KP_5, 101, 12},  // Clear
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 96, 45},   // Insert
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 110, 46},  // Delete
        // Keys that NumLock does not change.
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13, 13},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 107, 107},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 37, 37},
        {SDLK_4, SDL_SCANCODE_4, '4', '4'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::virtualkey(c.key, c.scancode, true), c.numlockon) << SDL_GetKeyName(c.key);
        EXPECT_EQ(plat::virtualkey(c.key, c.scancode, false), c.numlockoff) << SDL_GetKeyName(c.key);
    }
}

} // namespace
