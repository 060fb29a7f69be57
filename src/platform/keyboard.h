// Keys as the game knows them: Windows virtual-key codes for SDL keys, the player's bindings of the
// game's actions to keys, and the live key state that key polling reads, with a way for tests to hold
// keys down.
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

// The virtual-key code the game sees for an SDL key: virtualkey with the player's bindings applied.
// A key bound to an action gives that action's code (jump: Up, 38; left 37; right 39; leave: Esc,
// 27; confirm: Enter, 13); a key whose action was bound elsewhere gives 0 (no game key); every other
// key gives virtualkey's code.
uint16_t gamekey(int32_t sdlkeycode, int32_t sdlscancode, bool numlock = true);

// The game's actions that the player can bind, each with its default keys by SDL's key names.
struct keyaction {
    const char* name;
    const char* defaults;
};
const std::vector<keyaction>& keyactions();

// Binds actions to keys: pairs of an action's name and the SDL key names it takes, separated by
// commas ("Up, Left Ctrl"), as the settings file gives them. An action the game does not know is
// skipped. A binding that names no key, names one SDL does not know, or shares a key with another
// action's keys keeps that action on its default keys; each of them is told in one of the lines
// returned. Replaces every earlier binding.
std::vector<std::string> setkeybindings(const std::vector<std::pair<std::string, std::string>>& bindings);

// The character a window receives as typed for a key, for the keys whose press types a control
// character (Enter 13, Esc 27, Backspace 8, Tab 9); 0 for every other key.
char controlchar(int32_t sdlkeycode);

// True while the key with this virtual-key code is held down at the moment of the call: any physical
// key that maps to the code, or a key held by a test.
bool keyisdown(uint8_t vk);

// Tests: hold a virtual key down (or let it go) regardless of the real keyboard.
void holdkey(uint8_t vk, bool down);
void releaseheldkeys();

} // namespace plat
