// Virtual-key codes for SDL keys, the player's key bindings, and the live key state behind key polling.
#include "platform/keyboard.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/gamepad.h"

namespace plat {
namespace {

std::array<bool, 256>& heldkeys() {
    static std::array<bool, 256> held{};
    return held;
}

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

constexpr uint16_t vkcontrol = 17;
constexpr uint16_t vkup = 38;

// The actions, in the order their bindings are checked, with the virtual keys each stands for: a
// key bound to the action gives the first; default keys of a rebound action give none of them.
struct actiondef {
    keyaction names;
    std::array<uint16_t, 2> vks;  // 0: unused
};
const std::array<actiondef, 5> actiondefs = {{
    {{"jump", "Up, Left Ctrl, Right Ctrl"}, {vkup, vkcontrol}},
    {{"left", "Left"}, {37, 0}},
    {{"right", "Right"}, {39, 0}},
    {{"leave", "Escape"}, {27, 0}},
    {{"confirm", "Return, Keypad Enter"}, {13, 0}},
}};

// The keys of each action the player rebound; an action without its own keys is on its defaults,
// which virtualkey already gives.
std::array<std::vector<SDL_Keycode>, actiondefs.size()>& boundkeys() {
    static std::array<std::vector<SDL_Keycode>, actiondefs.size()> bound;
    return bound;
}

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// SDL's keys for a list of key names; empty with `why` set when the list names no key or a name is
// not a key.
std::vector<SDL_Keycode> keysofnames(const std::string& list, std::string& why) {
    std::vector<SDL_Keycode> keys;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string name = trimmed(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (name.empty()) {
            why = "names no key";
            return {};
        }
        const SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
        if (k == SDLK_UNKNOWN) {
            why = "'" + name + "' is no key name SDL knows";
            return {};
        }
        if (std::find(keys.begin(), keys.end(), k) == keys.end())
            keys.push_back(k);
        if (comma == std::string::npos)
            return keys;
        start = comma + 1;
    }
}

// The keys an action is on now: its own, or its defaults.
std::vector<SDL_Keycode> keysnow(std::size_t action) {
    if (!boundkeys()[action].empty())
        return boundkeys()[action];
    std::string ignored;
    return keysofnames(actiondefs[action].names.defaults, ignored);
}

bool share(const std::vector<SDL_Keycode>& a, const std::vector<SDL_Keycode>& b) {
    return std::any_of(a.begin(), a.end(), [&b](SDL_Keycode k) { return std::find(b.begin(), b.end(), k) != b.end(); });
}

std::string onits(std::size_t action) {
    return std::string(actiondefs[action].names.name) + " stays on " + actiondefs[action].names.defaults;
}

} // namespace

const std::vector<keyaction>& keyactions() {
    static const std::vector<keyaction> list = [] {
        std::vector<keyaction> l;
        for (const actiondef& a : actiondefs)
            l.push_back(a.names);
        return l;
    }();
    return list;
}

std::vector<std::string> setkeybindings(const std::vector<std::pair<std::string, std::string>>& bindings) {
    std::vector<std::string> told;
    auto& bound = boundkeys();
    for (auto& b : bound)
        b.clear();
    for (std::size_t a = 0; a < actiondefs.size(); ++a) {
        // The last line for an action is the one in force.
        auto it = std::find_if(bindings.rbegin(), bindings.rend(),
                               [&](const auto& b) { return b.first == actiondefs[a].names.name; });
        if (it == bindings.rend())
            continue;
        std::string why;
        bound[a] = keysofnames(it->second, why);
        if (bound[a].empty())
            told.push_back(it->first + " = " + it->second + ": " + why + "; " + onits(a));
    }
    // A binding that shares a key with what another action is on goes back to its defaults, which
    // can only clash with other rebound actions: repeated until nothing clashes.
    for (bool changed = true; changed;) {
        changed = false;
        std::array<bool, actiondefs.size()> clashes{};
        for (std::size_t a = 0; a < actiondefs.size(); ++a)
            for (std::size_t o = 0; o < actiondefs.size(); ++o)
                if (o != a && !bound[a].empty() && share(bound[a], keysnow(o)))
                    clashes[a] = true;
        for (std::size_t a = 0; a < actiondefs.size(); ++a) {
            if (!clashes[a])
                continue;
            std::string with;
            for (std::size_t o = 0; o < actiondefs.size(); ++o)
                if (o != a && share(bound[a], keysnow(o)))
                    with += std::string(with.empty() ? "" : ", ") + actiondefs[o].names.name;
            told.push_back(std::string(actiondefs[a].names.name) + ": shares a key with " + with + "; " + onits(a));
            changed = true;
        }
        for (std::size_t a = 0; a < actiondefs.size(); ++a)
            if (clashes[a])
                bound[a].clear();
    }
    return told;
}

uint16_t gamekey(int32_t sdlkeycode, int32_t sdlscancode, bool numlock) {
    const auto& bound = boundkeys();
    for (std::size_t a = 0; a < actiondefs.size(); ++a)
        if (std::find(bound[a].begin(), bound[a].end(), sdlkeycode) != bound[a].end())
            return actiondefs[a].vks[0];
    const uint16_t vk = virtualkey(sdlkeycode, sdlscancode, numlock);
    for (std::size_t a = 0; a < actiondefs.size(); ++a)
        if (!bound[a].empty() && vk != 0 && std::find(actiondefs[a].vks.begin(), actiondefs[a].vks.end(), vk) != actiondefs[a].vks.end())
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
    if (padholds(vk))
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

void holdkey(uint8_t vk, bool down) { heldkeys()[vk] = down; }

void releaseheldkeys() { heldkeys().fill(false); }

} // namespace plat
