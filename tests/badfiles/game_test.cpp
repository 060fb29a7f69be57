// Broken files that only a player's input reaches, run in-process on the headless harness: a corrupt
// effect played when a rider is picked, an "Extras.stf" that is no archive when the hidden code is
// typed, and a corrupt picture among those loaded for the rider choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "badfiles.h"
#include "gameassets.h"
#include "harness.h"
#include "shell/screens.h"
#include "sound/sound.h"
#include "world/gamedata.h"
#include "world/level.h"

namespace {

const std::string failed = "An error has occured.";

std::vector<uint8_t> wavewith(size_t at, uint32_t value, size_t bytes = 4) {
    std::vector<uint8_t> w = writers::wave(1, 22050, 8, std::vector<uint8_t>(400, 128));
    for (size_t i = 0; i < bytes; ++i)
        w.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
    return w;
}

struct effectcase {
    const char* name;
    std::vector<uint8_t> data;
    bool error;  // the member's samples lie past its end: the game stops with its error message
};

class CorruptEffect : public ::testing::TestWithParam<effectcase> {};

// Picking a rider plays "BigBoom.wav"; a member that is no usable WAV plays nothing and the level
// starts, one whose sample size runs past the member is an input/output error.
TEST_P(CorruptEffect, PickingARiderPlaysIt) {
    const effectcase& c = GetParam();
    harness::Harness h;
    std::vector<writers::member> members = badfiles::mainmembers();
    badfiles::member(members, "BigBoom.wav").data = c.data;
    h.writemain(members);
    h.tochoice();
    ASSERT_TRUE(soundok) << "the dummy audio driver did not open";
    h.click(riderpos[0].x, riderpos[0].y);
    if (c.error) {
        EXPECT_EQ(h.messages(), std::vector<std::string>{failed});
        EXPECT_EQ(state, nullptr);
        EXPECT_EQ(h.runframes(5), 0) << "an idle program runs no frames";
    } else {
        EXPECT_TRUE(h.messages().empty());
        EXPECT_EQ(state, levelstart);
        h.runframes(50);
        EXPECT_EQ(state, levelrun);
        EXPECT_TRUE(h.messages().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CorruptEffect,
    ::testing::Values(effectcase{"NotWave", wavewith(8, 0x45564157u /* "WAVX" */), false},
                      effectcase{"NoChannels", wavewith(22, 0, 2), false},
                      effectcase{"RateZero", wavewith(24, 0, 2), false},
                      effectcase{"Empty", {}, true},
                      effectcase{"SamplesPastTheMember", wavewith(40, 0x7FFFFFF0u), true},
                      effectcase{"SamplesOneBytePastTheMember", wavewith(40, 401), true}),
    [](const ::testing::TestParamInfo<effectcase>& i) { return std::string(i.param.name); });

// "Extras.stf" that appears after start-up but is no archive: the hidden code still switches the mode
// on, and the first rider keeps its own pictures.
TEST(BadExtras, HiddenCodeWithAForeignExtrasKeepsTheRiderPictures) {
    harness::Harness h;
    h.writemain(badfiles::mainmembers());
    h.tochoice();
    h.writefile("Extras.stf", std::vector<uint8_t>(64, 'x'));
    const int32_t width = riderinfo[0].images[0].width;
    const auto* surface = riderinfo[0].images[0].surface.get();
    ASSERT_GT(width, 0);
    h.type("plovex");
    h.runframes(3);
    EXPECT_TRUE(secretmode);
    EXPECT_EQ(riderinfo[0].images[0].width, width);
    EXPECT_EQ(riderinfo[0].images[0].surface.get(), surface);
    EXPECT_TRUE(h.messages().empty());
    EXPECT_EQ(state, choice);
}

// A hidden picture missing from a real "Extras.stf" leaves that picture empty; the others load.
TEST(BadExtras, HiddenPictureMissingLeavesItEmpty) {
    harness::Harness h;
    h.writemain(badfiles::mainmembers());
    std::vector<writers::member> extras = badfiles::extrasmembers();
    harness::dropmember(extras, "plovex3.pcx");
    h.writeextras(extras);
    h.tochoice();
    h.type("plovex");
    h.runframes(3);
    ASSERT_TRUE(secretmode);
    EXPECT_EQ(riderinfo[0].images[2].width, 0);
    EXPECT_GT(riderinfo[0].images[0].width, 0);
    EXPECT_TRUE(h.messages().empty());
    EXPECT_EQ(state, choice);
}

struct picturecase {
    const char* name;
    std::vector<uint8_t> data;
    bool error;  // a picture size the loader refuses: the game stops with its error message
};

class CorruptMenuPicture : public ::testing::TestWithParam<picturecase> {};

// The quit button's picture, loaded with every game picture on the way to the rider choice, with
// impossible sizes: refused with the error message, or (no pixel data) drawn in colour 0.
TEST_P(CorruptMenuPicture, TheRiderChoiceStillRuns) {
    harness::Harness h;
    std::vector<writers::member> members = badfiles::mainmembers();
    badfiles::member(members, "quit1.pcx").data = GetParam().data;
    h.writemain(members);
    h.start();
    ASSERT_TRUE(h.until([] { return state == title; }, 100));
    h.click(10, 10);
    h.runframes(5);
    h.move(buttonpos.x, buttonpos.y);
    h.runframes(20);
    if (GetParam().error) {
        EXPECT_EQ(h.messages(), std::vector<std::string>{failed});
        EXPECT_EQ(state, nullptr);
    } else {
        EXPECT_EQ(state, choice);
        EXPECT_TRUE(h.messages().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CorruptMenuPicture,
                         ::testing::Values(picturecase{"WidthZero", badfiles::pcxwithbounds(5, 0, 4, 40, 32), true},
                                           picturecase{"Negative", badfiles::pcxwithbounds(300, 300, 2, 2, 32), true},
                                           picturecase{"Square65535", badfiles::pcxwithbounds(0, 0, -2, -2, 32), true},
                                           picturecase{"NoPixelData", badfiles::pcxwithbounds(0, 0, 99, 49, 0), false}),
                         [](const ::testing::TestParamInfo<picturecase>& i) { return std::string(i.param.name); });

} // namespace
