// The game's actions that the player can bind to keys in the settings file, their default keys, and
// the bindings handed to key polling.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

// An action the player can bind, with its default keys by SDL's key names.
struct tkeyaction {
    const char* name;
    const char* defaults;
};
// The actions, in the order their bindings are checked (the settings file names them too).
inline constexpr std::array<tkeyaction, 5> keyactionlist = {{
    {"jump", "Up, Left Ctrl, Right Ctrl"},
    {"left", "Left"},
    {"right", "Right"},
    {"leave", "Escape"},
    {"confirm", "Return, Keypad Enter"},
}};

// Binds actions to keys: pairs of an action's name and the SDL key names it takes, separated by
// commas ("Up, Left Ctrl"), as the settings file gives them; the last pair for an action holds. An
// action the game does not know is skipped. A binding that names no key, names one SDL does not know,
// or shares a key with another action's keys keeps that action on its default keys; each of them is
// told in one of the lines returned. Replaces every earlier binding.
std::vector<std::string> setkeybindings(const std::vector<std::pair<std::string, std::string>>& bindings);
