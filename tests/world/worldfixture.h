// Shared set-up of the world's unit tests: pictures of known sizes and colours in the picture slots,
// a fresh object list, held keys, scripted random draws and a record of the effects played.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "display/display.h"
#include "world/gamedata.h"

namespace worldtest {

// Sizes (W × H) and colours of the test pictures. Picture n of a set has colour base + n - 1; the
// sprites' corners are transparent (colour 0), the two bars are solid.
struct testpic {
    int32_t w, h;
    uint8_t colour;
};
constexpr testpic riderpic{40, 60, 100};     // riders 1 and 3, pictures 1 … 6
constexpr testpic zalikpic{50, 70, 110};     // rider 2: its picture 1 sets every rider's box
constexpr testpic vrellpic{40, 50, 20};
constexpr testpic fanpic{30, 80, 30};
constexpr testpic quorbinpic{60, 40, 40};
constexpr testpic trashpic{54, 66, 50};
constexpr testpic papapic{20, 20, 60};
constexpr testpic damagepic{103, 8, 70};
constexpr testpic progresspic{200, 8, 71};

struct effect {
    std::string name;
    int32_t pan;
    friend bool operator==(const effect&, const effect&) = default;
};

// Where a colour appears in the back buffer: inclusive bounds, or found = false.
struct box {
    bool found = false;
    int32_t left = 0, top = 0, right = -1, bottom = -1;
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Keys held for the world's key poll.
    static std::set<uint8_t> held;
    // Answers for the world's random draws (default: n − 1, never a spawn, never kind 0) and the
    // ranges asked for, in order.
    static std::function<int32_t(int32_t)> randomrule;
    static std::vector<int32_t> randomasks;
    static std::vector<effect> played;

    static void fill(TSprite& s, int32_t w, int32_t h, uint8_t colour);
    static box find(uint8_t colour);
    static void blank();
    static uint8_t pixel(int32_t x, int32_t y);

    // For tests that judge what the player sees: opens the display on SDL's dummy video driver (its
    // back buffer takes the place of the fixture's) and shows `savedpalette`, set to a palette that
    // gives every index a colour of its own. TearDown closes the display.
    static void opendisplay();
    // The colour index that the last presented frame shows at (x, y), read back through the palette
    // the display shows now; -1 when nothing was presented or no index has that colour.
    static int32_t shown(int32_t x, int32_t y);
    // Where a colour index appears in the last presented frame.
    static box findshown(uint8_t colour);
    // Whether the window shows the last presented frame: every frame pixel, scaled into the window's
    // picture area, has the colour the frame gives it. Says where it does not in `why`.
    static bool windowshowsframe(std::string& why);

    // A level of the given length and rarity, with no next level.
    static void uselevel(int32_t length, int32_t rarity);
    // Advances framecount and runs calcall and purge, as one frame of the level without drawing.
    static void step();
    // As step, then draws every object into a blanked back buffer.
    static void stepanddraw();
};

} // namespace worldtest
