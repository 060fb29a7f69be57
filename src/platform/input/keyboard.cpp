// Virtual-key codes for SDL keys, keys bound to other codes, and the live key state behind key polling.
#include "platform/input/keyboard.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace plat {
namespace {

std::array<bool, 256>& heldkeys() {
    static std::array<bool, 256> held{};
    return held;
}

bool (*heldelsewhere)(uint8_t vk) = nullptr;  // keys another device holds (setheldkeysource)

// The keypad with NumLock off: Windows' virtual keys for its cursor and editing keys.
uint16_t keypadwithoutnumlock(SDL_Keycode k) {
    switch (k) {
    case SDLK_KP_0: return 45;       // Insert
    case SDLK_KP_1: return 35;       // End
    case SDLK_KP_2: return 40;       // Down
    case SDLK_KP_3: return 34;       // Page Down
    case SDLK_KP_4: return 37;       // Left
    case SDLK_KP_5: return 12;       // Clear
    case SDLK_KP_6: return 39;       // Right
    case SDLK_KP_7: return 36;       // Home
    case SDLK_KP_8: return 38;       // Up
    case SDLK_KP_9: return 33;       // Page Up
    case SDLK_KP_PERIOD: return 46;  // Delete
    default: return 0;
    }
}

// Keys the game has bound to a code of their own, and codes whose usual keys give nothing.
KeyMap& keymap() {
    static KeyMap map;
    return map;
}

} // namespace

void setkeymap(KeyMap map) { keymap() = std::move(map); }

int32_t keyofname(const std::string& name) { return SDL_GetKeyFromName(name.c_str()); }

uint16_t gamekey(int32_t sdlkeycode, int32_t sdlscancode, bool numlock) {
    const KeyMap& map = keymap();
    for (const auto& [key, vk] : map.bound)
        if (key == sdlkeycode)
            return vk;
    const uint16_t vk = virtualkey(sdlkeycode, sdlscancode, numlock);
    if (vk != 0 && std::find(map.freed.begin(), map.freed.end(), vk) != map.freed.end())
        return 0;
    return vk;
}

uint16_t virtualkey(int32_t sdlkeycode, int32_t sdlscancode, bool numlock) {
    const SDL_Keycode k = sdlkeycode;
    if (!numlock) {
        if (const uint16_t vk = keypadwithoutnumlock(k))
            return vk;
    }
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<uint16_t>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<uint16_t>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<uint16_t>(112 + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return static_cast<uint16_t>(97 + (k - SDLK_KP_1));
    switch (k) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return 13;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 17;
    case SDLK_LALT:
    case SDLK_RALT: return 18;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_KP_0: return 96;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_PERIOD: return 110;
    case SDLK_KP_DIVIDE: return 111;
    case SDLK_NUMLOCKCLEAR: return 144;
    case SDLK_SCROLLLOCK: return 145;
    default: break;
    }
    // Keys without a keycode of their own on this layout: fall back to the position on the keyboard.
    switch (static_cast<SDL_Scancode>(sdlscancode)) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: return 0;
    }
}

char controlchar(int32_t sdlkeycode) {
    switch (sdlkeycode) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    default: return 0;
    }
}

bool keyisdown(uint8_t vk) {
    if (heldkeys()[vk])
        return true;
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    // Bring SDL's key state up to date with what the system has delivered so far, the way an
    // asynchronous key query would see it; queued events stay queued for the window.
    SDL_PumpEvents();
    if (heldelsewhere != nullptr && heldelsewhere(vk))
        return true;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const bool numlock = (SDL_GetModState() & KMOD_NUM) != 0;
    for (int sc = 0; sc < count; ++sc) {
        if (state[sc] == 0)
            continue;
        const auto scancode = static_cast<SDL_Scancode>(sc);
        if (gamekey(SDL_GetKeyFromScancode(scancode), scancode, numlock) == vk)
            return true;
    }
    return false;
}

void setheldkeysource(bool (*held)(uint8_t vk)) { heldelsewhere = held; }

void holdkey(uint8_t vk, bool down) { heldkeys()[vk] = down; }

void releaseheldkeys() { heldkeys().fill(false); }

} // namespace plat
