// Keys as the game knows them: Windows virtual-key codes for SDL keys, keys bound to other codes, and
// the live key state that key polling reads, with a way for tests to hold keys down.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plat {

// Virtual-key code of an SDL key (its keycode and scancode as plain integers); 0 for a key the game
// has no code for. Return and keypad Enter are both 13, either Ctrl 17, either Shift 16, either Alt 18.
// SDL names the keypad's digit keys the same whatever the NumLock state; with NumLock off they are the
// keypad's cursor keys, as Windows reports them: 4, 8, 6 and 2 are Left, Up, Right and Down (37 … 40),
// 7 Home, 9 Page Up, 1 End, 3 Page Down, 0 Insert, the point Delete and 5 Clear (12).
uint16_t virtualkey(int32_t sdlkeycode, int32_t sdlscancode, bool numlock = true);

// Keys bound to codes other than their own: each bound key gives its code, and every other key whose
// own code is among `freed` gives 0 (no key), so that a code moved to new keys leaves its old ones.
struct KeyMap {
    std::vector<std::pair<int32_t, uint16_t>> bound;  // SDL keycode, virtual-key code
    std::vector<uint16_t> freed;
};
// Replaces the map in force (an empty map: every key gives its own code).
void setkeymap(KeyMap map);
// The SDL key with this name ("Left Ctrl", "Space", "A" …); 0 when SDL knows no key by that name.
int32_t keyofname(const std::string& name);
// The virtual-key code the game sees for an SDL key: a bound key's code, 0 for a freed one, else
// virtualkey's code.
uint16_t gamekey(int32_t sdlkeycode, int32_t sdlscancode, bool numlock = true);

// The character a window receives as typed for a key, for the keys whose press types a control
// character (Enter 13, Esc 27, Backspace 8, Tab 9); 0 for every other key.
char controlchar(int32_t sdlkeycode);

// True while the key with this virtual-key code is held down at the moment of the call: any physical
// key that maps to the code, a key another device holds for it (setheldkeysource), or a key held by
// a test.
bool keyisdown(uint8_t vk);
// Another device whose buttons hold keys (the game's pad): asked after the keys tests hold and before
// the keyboard. Null: none.
void setheldkeysource(bool (*held)(uint8_t vk));

// Tests: hold a virtual key down (or let it go) regardless of the real keyboard.
void holdkey(uint8_t vk, bool down);
void releaseheldkeys();

} // namespace plat
