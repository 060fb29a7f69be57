// The player's bindings of the game's actions to keys: checked against each other and handed to key
// polling as keys that give an action's code, and the action's default keys freed.
#include "shell/keybindings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/input/keyboard.h"

namespace {

constexpr uint16_t vkcontrol = 17;
constexpr uint16_t vkup = 38;

// The actions of keyactionlist with the virtual keys each stands for: a key bound to the action gives
// the first; default keys of a rebound action give none of them.
struct tactiondef {
    tkeyaction names;
    std::array<uint16_t, 2> vks;  // 0: unused
};
constexpr std::array<tactiondef, keyactionlist.size()> actiondefs = {{
    {keyactionlist[0], {vkup, vkcontrol}},
    {keyactionlist[1], {37, 0}},
    {keyactionlist[2], {39, 0}},
    {keyactionlist[3], {27, 0}},
    {keyactionlist[4], {13, 0}},
}};

using tkeys = std::vector<int32_t>;

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// SDL's keys for a list of key names; empty with `why` set when the list names no key or a name is
// not a key.
tkeys keysofnames(const std::string& list, std::string& why) {
    tkeys keys;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string name = trimmed(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (name.empty()) {
            why = "names no key";
            return {};
        }
        const int32_t k = plat::keyofname(name);
        if (k == 0) {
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

using tbound = std::array<tkeys, actiondefs.size()>;

// The keys an action is on now: its own, or its defaults.
tkeys keysnow(const tbound& bound, std::size_t action) {
    if (!bound[action].empty())
        return bound[action];
    std::string ignored;
    return keysofnames(actiondefs[action].names.defaults, ignored);
}

bool share(const tkeys& a, const tkeys& b) {
    return std::any_of(a.begin(), a.end(), [&b](int32_t k) { return std::find(b.begin(), b.end(), k) != b.end(); });
}

std::string onits(std::size_t action) {
    return std::string(actiondefs[action].names.name) + " stays on " + actiondefs[action].names.defaults;
}

} // namespace

std::vector<std::string> setkeybindings(const std::vector<std::pair<std::string, std::string>>& bindings) {
    std::vector<std::string> told;
    tbound bound;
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
                if (o != a && !bound[a].empty() && share(bound[a], keysnow(bound, o)))
                    clashes[a] = true;
        for (std::size_t a = 0; a < actiondefs.size(); ++a) {
            if (!clashes[a])
                continue;
            std::string with;
            for (std::size_t o = 0; o < actiondefs.size(); ++o)
                if (o != a && share(bound[a], keysnow(bound, o)))
                    with += std::string(with.empty() ? "" : ", ") + actiondefs[o].names.name;
            told.push_back(std::string(actiondefs[a].names.name) + ": shares a key with " + with + "; " + onits(a));
            changed = true;
        }
        for (std::size_t a = 0; a < actiondefs.size(); ++a)
            if (clashes[a])
                bound[a].clear();
    }
    // Key polling learns which keys give which action's code, and which codes' usual keys are free.
    plat::KeyMap map;
    for (std::size_t a = 0; a < actiondefs.size(); ++a) {
        if (bound[a].empty())
            continue;
        for (int32_t k : bound[a])
            map.bound.emplace_back(k, actiondefs[a].vks[0]);
        for (uint16_t vk : actiondefs[a].vks)
            if (vk != 0)
                map.freed.push_back(vk);
    }
    plat::setkeymap(std::move(map));
    return told;
}
