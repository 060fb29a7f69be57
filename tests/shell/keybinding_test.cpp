// The player's key bindings where SDL keys become the game's virtual keys: what each key gives, and
// bindings that name no key or clash falling back to their defaults with one line each.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/input/keyboard.h"
#include "shell/keybindings.h"

namespace {

using tbindings = std::vector<std::pair<std::string, std::string>>;

struct keycase {
    SDL_Keycode key;
    uint16_t vk;
};

// The code the game sees for each key, with NumLock on unless the key is a keypad digit row below.
void expectkeys(const std::vector<keycase>& cases, bool numlock = true) {
    for (const keycase& c : cases)
        EXPECT_EQ(plat::gamekey(c.key, SDL_GetScancodeFromKey(c.key), numlock), c.vk) << SDL_GetKeyName(c.key);
}

class KeyBindingTest : public ::testing::Test {
protected:
    void TearDown() override { setkeybindings({}); }
};

TEST_F(KeyBindingTest, WithoutBindingsEveryKeyIsWhatItAlwaysWas) {
    ASSERT_TRUE(setkeybindings({}).empty());
    for (SDL_Keycode k : {SDLK_UP, SDLK_LEFT, SDLK_RIGHT, SDLK_DOWN, SDLK_LCTRL, SDLK_RCTRL, SDLK_ESCAPE, SDLK_RETURN,
                          SDLK_KP_ENTER, SDLK_SPACE, SDLK_q, SDLK_KP_4, SDLK_KP_8, SDLK_LALT})
        for (bool numlock : {true, false})
            EXPECT_EQ(plat::gamekey(k, SDL_GetScancodeFromKey(k), numlock),
                      plat::virtualkey(k, SDL_GetScancodeFromKey(k), numlock))
                << SDL_GetKeyName(k) << numlock;
}

TEST_F(KeyBindingTest, BoundKeysGiveTheActionsCodeAndItsOldKeysGiveNone) {
    const tbindings b = {{"jump", "Space, w"}, {"leave", "Q"}, {"confirm", "Keypad Enter"}, {"fire", "F"}};
    ASSERT_TRUE(setkeybindings(b).empty());
    expectkeys({
        {SDLK_SPACE, 38}, {SDLK_w, 38},     // jump, names in any case
        {SDLK_UP, 0},     {SDLK_LCTRL, 0},  {SDLK_RCTRL, 0},  // no longer jump
        {SDLK_q, 27},     {SDLK_ESCAPE, 0},                    // leave
        {SDLK_KP_ENTER, 13}, {SDLK_RETURN, 0},                 // confirm
        {SDLK_LEFT, 37},  {SDLK_RIGHT, 39},                    // not rebound
        {SDLK_f, 'F'},                                         // an action the game does not have
    });
    // The keypad's cursor keys (NumLock off) stay with left and right, and its Up went with jump.
    expectkeys({{SDLK_KP_4, 37}, {SDLK_KP_6, 39}, {SDLK_KP_8, 0}}, false);

    // Two actions may swap keys; the last line for an action is the one in force.
    ASSERT_TRUE(setkeybindings({{"left", "A"}, {"left", "Right"}, {"right", "Left"}}).empty());
    expectkeys({{SDLK_LEFT, 39}, {SDLK_RIGHT, 37}, {SDLK_a, 'A'}, {SDLK_UP, 38}});
}

TEST_F(KeyBindingTest, ABindingThatNamesNoKeyOrClashesIsToldOnceAndKeepsItsDefaults) {
    struct tcase {
        tbindings bindings;
        std::vector<std::string> told;  // the actions named at the start of each line, in order
        std::vector<keycase> keys;
    };
    const std::vector<tcase> cases = {
        {{{"jump", "Up, Bogus"}}, {"jump"}, {{SDLK_UP, 38}, {SDLK_LCTRL, 17}}},
        {{{"jump", ""}}, {"jump"}, {{SDLK_UP, 38}}},
        {{{"leave", "Q,"}}, {"leave"}, {{SDLK_ESCAPE, 27}, {SDLK_q, 'Q'}}},
        // Onto another action's default key: that action keeps it.
        {{{"jump", "Left"}}, {"jump"}, {{SDLK_LEFT, 37}, {SDLK_UP, 38}}},
        // Two rebound actions on one key: both go back.
        {{{"jump", "A"}, {"confirm", "A, Space"}}, {"jump", "confirm"},
         {{SDLK_a, 'A'}, {SDLK_UP, 38}, {SDLK_RETURN, 13}, {SDLK_SPACE, 32}}},
        // Going back can make a clash of its own: right falls back onto Right, which left took.
        {{{"right", "Bogus"}, {"left", "Right"}}, {"right", "left"}, {{SDLK_RIGHT, 39}, {SDLK_LEFT, 37}}},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bindings));
        const std::vector<std::string> told = setkeybindings(c.bindings);
        ASSERT_EQ(told.size(), c.told.size()) << ::testing::PrintToString(told);
        for (std::size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i].rfind(c.told[i], 0), 0u) << told[i];
            EXPECT_NE(told[i].find("stays on"), std::string::npos) << told[i];
        }
        expectkeys(c.keys);
    }
}

TEST_F(KeyBindingTest, EveryDefaultNamesKeysSdlKnowsAndNoTwoActionsShareOne) {
    tbindings defaults;
    for (const tkeyaction& a : keyactionlist)
        defaults.emplace_back(a.name, a.defaults);
    // Bound explicitly to their defaults, every action takes them without a word and keeps its keys.
    EXPECT_TRUE(setkeybindings(defaults).empty());
    expectkeys({{SDLK_UP, 38}, {SDLK_LCTRL, 38}, {SDLK_RCTRL, 38}, {SDLK_LEFT, 37}, {SDLK_RIGHT, 39},
                {SDLK_ESCAPE, 27}, {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}});
}

} // namespace
