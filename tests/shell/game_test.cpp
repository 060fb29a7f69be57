// Whole-game runs of the shell on the real message loop: start-up and its messages, the intro, the
// title, the rider choice with its hidden code, the quit confirmation, the ending screen and the
// error path of the idle handler.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "archive/stuff.h"
#include "display/display.h"
#include "display/palette.h"
#include "gameassets.h"
#include "harness.h"
#include "platform/core/file.h"
#include "platform/video/videotesting.h"
#include "shell/dorvelgame.h"
#include "shell/input.h"
#include "shell/screens.h"
#include "sound/music.h"
#include "sound/sound.h"
#include "world/keys.h"
#include "world/level.h"

namespace {

using harness::Harness;
using harness::picture;
using harness::rgbof;

constexpr const char* musicfile = "xjiodixdrjo.---";

// The colour that picture `name` shows on screen through the palette of picture `palettepic`.
uint32_t colourof(const std::string& name, const std::string& palettepic) {
    return rgbof(picture(palettepic).seed, picture(name).colour);
}
// On the menus after the title every picture is shown through the sixth trash picture's palette.
uint32_t menucolour(const std::string& name) { return colourof(name, "trash6.pcx"); }

class GameTest : public ::testing::Test {
protected:
    Harness h;
    tinputfields& in() { return h.window(); }
};

TEST_F(GameTest, IntroRunsFramesOneTo39AndTheTitleStartsOnFrame40) {
    h.writemain(harness::mainmembers());
    h.start();
    ASSERT_EQ(h.runframes(1), 1);  // start-up
    ASSERT_EQ(state, intro);
    EXPECT_EQ(framecount, 0);
    EXPECT_TRUE(displayopen);
    EXPECT_FALSE(plat::systemcursorshown());
    EXPECT_EQ(h.pixel(320, 240), colourof("Vexlor.pcx", "Vexlor.pcx"));
    EXPECT_TRUE(plat::fileexists(musicfile));
    for (int f = 1; f <= 39; ++f) {
        h.runframes(1);
        ASSERT_EQ(framecount, f);
        ASSERT_EQ(state, intro) << "frame " << f;
    }
    h.runframes(1);
    EXPECT_EQ(state, title);
    EXPECT_EQ(framecount, 0);
    EXPECT_EQ(h.pixel(320, 240), colourof("title.pcx", "title.pcx"));
    EXPECT_TRUE(h.messages().empty());
}

TEST_F(GameTest, TitleAlternatesItsPicturesEveryEightFrames) {
    h.writemain(harness::mainmembers());
    h.start();
    ASSERT_TRUE(h.until([] { return state == title; }, 100));
    const uint32_t title2 = colourof("title2.pcx", "title2.pcx");
    const uint32_t title1 = colourof("title.pcx", "title.pcx");
    for (int f = 1; f <= 33; ++f) {
        h.runframes(1);
        ASSERT_EQ(framecount, f);
        const bool second = (f / 8) % 2 == 0;  // 1–7, 16–23, 32–… show "title2.pcx"
        EXPECT_EQ(h.pixel(100, 100), second ? title2 : title1) << "frame " << f;
    }
    EXPECT_EQ(state, title);
}

TEST_F(GameTest, InputDuringTheIntroIsIgnoredButAButtonStillHeldActsOnTheTitleAtOnce) {
    h.writemain(harness::mainmembers());
    h.start();
    h.runframes(5);
    h.move(10, 10);
    h.mousedown();
    h.keydown(13);
    h.runframes(10);
    EXPECT_EQ(state, intro);
    ASSERT_TRUE(h.until([] { return state != intro; }, 40));
    ASSERT_EQ(state, title);
    h.runframes(1);  // the title's first frame sees the held button
    EXPECT_EQ(state, enterchoice);
    EXPECT_FALSE(in().clicked);
    EXPECT_FALSE(in().enterdown);
}

// A screen change draws the new screen's first frame while the display is black and only then fades
// in: every fade-in brings up the new screen, never the one before it.
TEST_F(GameTest, EachScreenFadesInWithItsOwnFirstFrame) {
    h.writemain(harness::mainmembers());
    h.start();
    ASSERT_TRUE(h.until([] { return state == title; }, 100));
    h.click(5, 470);
    ASSERT_EQ(state, enterchoice);
    std::vector<uint32_t> fadedin;
    harness::fadeinwatch watch([&] { fadedin.push_back(h.pixel(630, 10)); });
    h.runframes(1);
    ASSERT_EQ(state, choice);
    h.key(27);
    h.runframes(1);
    ASSERT_EQ(state, quitscreen);
    h.click(cancelpos.x, cancelpos.y);
    ASSERT_EQ(state, choice);
    EXPECT_EQ(fadedin, (std::vector<uint32_t>{menucolour("chback.pcx"), menucolour("quitback.pcx"),
                                              menucolour("chback.pcx")}));
}

// Watches every palette given to the display: each must be one step of a fade from the one before
// (every channel one lower, or already 0, on the way out; each one higher or the same on the way in),
// except on the title, whose blink switches between its two palettes outright. A fade-out that
// starts from any palette but the one on screen breaks this at its first step.
class fadestepwatch {
public:
    fadestepwatch() : before_(shownpalette) { setpalettewatch([this](const tpalette& p) { check(p); }); }
    ~fadestepwatch() { setpalettewatch(nullptr); }
    fadestepwatch(const fadestepwatch&) = delete;
    fadestepwatch& operator=(const fadestepwatch&) = delete;

    std::vector<std::string> jumps;       // the screens where a palette came that was no such step
    std::set<std::string> fadeoutstarts;  // the screens where a fade-out began

private:
    static std::string screenname() {
        const std::pair<tstateproc, const char*> names[] = {
            {startup, "startup"},       {intro, "intro"},         {title, "title"},
            {enterchoice, "enterchoice"}, {choice, "choice"},     {enterquit, "enterquit"},
            {quitscreen, "quitscreen"}, {levelstart, "levelstart"}, {levelrun, "levelrun"},
            {ending, "ending"}};
        for (const auto& [proc, name] : names)
            if (state == proc)
                return name;
        return "another screen";
    }
    void check(const tpalette& p) {
        bool down = true, up = true;
        for (size_t i = 0; i < p.size(); ++i) {
            const std::array<int, 3> now = {p[i].red, p[i].green, p[i].blue};
            const std::array<int, 3> was = {before_[i].red, before_[i].green, before_[i].blue};
            for (size_t c = 0; c < 3; ++c) {
                down = down && now[c] == std::max(was[c] - 1, 0);
                up = up && (now[c] == was[c] || now[c] == was[c] + 1);
            }
        }
        const bool fadingout = down && p != before_;
        if (fadingout && !wasfadingout_)
            fadeoutstarts.insert(screenname());
        if (!down && !up && state != title)
            jumps.push_back(screenname());
        wasfadingout_ = fadingout;
        before_ = p;
    }
    tpalette before_;
    bool wasfadingout_ = false;
};

// Every screen fades out from the colours on screen: the intro, the title (whichever half of its
// blink), the rider choice, the quit confirmation, each exit of a level and the ending.
TEST_F(GameTest, EveryFadeOutStartsFromTheColoursOnScreen) {
    h.writemain(harness::mainmembers());
    h.start();  // a fresh game's globals, no frame run yet: the display is still black
    fadestepwatch watch;
    ASSERT_TRUE(h.until([] { return state == title; }, 100));
    h.runframes(3);  // the title's first half, shown in the second title picture's own palette
    h.click(5, 470);
    ASSERT_TRUE(h.until([] { return state == choice; }, 3));
    h.key(27);
    ASSERT_TRUE(h.until([] { return state == quitscreen; }, 3));
    h.click(cancelpos.x, cancelpos.y);
    ASSERT_EQ(state, choice);
    // Into a level and out of it each way it can be left.
    auto ride = [&] {
        h.click(riderpos[1].x, riderpos[1].y);
        ASSERT_TRUE(h.until([] { return state == levelrun; }, 5));
        h.runframes(5);
    };
    ride();
    h.keydown(VK_ESCAPE);
    h.runframes(1);
    h.keyup(VK_ESCAPE);
    ASSERT_TRUE(h.until([] { return state == choice; }, 3));
    ride();
    crashed = true;
    ASSERT_TRUE(h.until([] { return state == ending; }, 3));
    h.click(5, 5);
    ASSERT_TRUE(h.until([] { return state == choice; }, 3));
    ride();
    for (int next = 0; next < 3; ++next) {
        finished = true;
        ASSERT_TRUE(h.until([] { return state != levelrun; }, 3));
        ASSERT_TRUE(h.until([] { return state == levelrun || state == ending; }, 3));
    }
    ASSERT_EQ(state, ending);
    h.click(5, 5);
    ASSERT_TRUE(h.until([] { return state == choice; }, 3));

    EXPECT_TRUE(watch.jumps.empty()) << "a fade-out started from other colours on: " << ::testing::PrintToString(watch.jumps);
    EXPECT_EQ(watch.fadeoutstarts, (std::set<std::string>{"intro", "enterchoice", "enterquit", "quitscreen",
                                                          "levelstart", "levelrun", "ending"}));
}

// Each way of leaving the title runs in a process of its own (a parameter per case).
struct TitleExit {
    const char* name;
    std::function<void(Harness&)> act;
};

void PrintTo(const TitleExit& c, std::ostream* os) { *os << c.name; }

class TitleExitTest : public GameTest, public ::testing::WithParamInterface<TitleExit> {};

TEST_P(TitleExitTest, OpensTheRiderChoiceAfterItsFades) {
    h.writemain(harness::mainmembers());
    h.start();
    ASSERT_TRUE(h.until([] { return state == title; }, 100));
    h.runframes(3);
    GetParam().act(h);
    EXPECT_EQ(state, enterchoice);
    h.runframes(1);
    EXPECT_EQ(state, choice);
    EXPECT_EQ(shownpalette, savedpalette);
    EXPECT_EQ(h.pixel(630, 10), menucolour("chback.pcx"));
    // The last picture loaded was the cursor; the menus keep the sixth trash picture's palette.
    EXPECT_EQ(palette[1].green, picture("cursor1.pcx").seed);
    EXPECT_EQ(savedpalette[1].green, picture("trash6.pcx").seed);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, TitleExitTest,
    ::testing::Values(TitleExit{"LeftButton", [](Harness& x) { x.click(5, 5, 1); }},
                      TitleExit{"RightButton", [](Harness& x) { x.click(5, 5, 3); }},
                      TitleExit{"MiddleButton", [](Harness& x) { x.click(5, 5, 2); }},
                      TitleExit{"Enter", [](Harness& x) { x.key(13); }},
                      TitleExit{"KeypadEnter",
                                [](Harness& x) {
                                    x.sdlkey(true, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER);
                                    x.runframes(1);
                                    x.sdlkey(false, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER);
                                }}),
    [](const ::testing::TestParamInfo<TitleExit>& i) { return std::string(i.param.name); });

class ChoiceTest : public GameTest {
protected:
    void SetUp() override {
        h.writemain(harness::mainmembers());
        h.tochoice();
    }
    // A point inside the quit button, clear of the cursor wherever the tests put the pointer.
    uint32_t quitbuttonshows() { return h.pixel(345, 428); }
};

TEST_F(ChoiceTest, QuitButtonHitBoxIsStrictOnAllFourEdges) {
    // "quit1.pcx" is 101 × 41 at (320, 420): half sizes 50 and 20.
    struct Case {
        int32_t x, y;
        bool under;
    };
    const Case cases[] = {
        {270, 420, false}, {271, 420, true}, {369, 420, true}, {370, 420, false},
        {320, 400, false}, {320, 401, true}, {320, 439, true}, {320, 440, false},
    };
    for (const Case& c : cases) {
        h.move(c.x, c.y);
        h.runframes(1);
        EXPECT_EQ(quitbuttonshows(), menucolour(c.under ? "quit2.pcx" : "quit1.pcx")) << c.x << "," << c.y;
    }
    EXPECT_EQ(state, choice);
}

TEST_F(ChoiceTest, RiderHitBoxUsesTruncatedHalfSizes) {
    // "zalik1.pcx" is 61 × 101 at (300, 220): half sizes 30 and 50, so x 271 … 329 is inside.
    h.move(330, 220);
    h.mousedown();
    h.runframes(1);
    EXPECT_EQ(state, choice);
    EXPECT_TRUE(in().clicked);
    h.move(329, 220);
    h.runframes(1);
    EXPECT_EQ(state, levelstart);
    EXPECT_EQ(chosen.jumpstrength, 10);
}

TEST_F(ChoiceTest, PointerDrawsTheCursorWithItsHotSpotFourInAndHalfDown) {
    h.move(200, 300);
    h.runframes(1);
    // "cursor1.pcx" is 16 × 17 with a transparent frame: top-left at (196, 292).
    EXPECT_EQ(h.pixel(197, 293), menucolour("cursor1.pcx"));
    EXPECT_EQ(h.pixel(210, 307), menucolour("cursor1.pcx"));
    EXPECT_EQ(h.pixel(196, 300), menucolour("chback.pcx"));  // colour 0 of the frame is transparent
    EXPECT_EQ(h.pixel(211, 300), menucolour("chback.pcx"));
    EXPECT_EQ(h.pixel(200, 291), menucolour("chback.pcx"));
}

TEST_F(ChoiceTest, RidersAnimateEverySixteenFramesAndShowPictureThreeUnderTheMouse) {
    h.move(5, 5);
    for (int i = 0; i < 40; ++i) {
        h.runframes(1);
        const bool second = (framecount & 16) != 0;
        ASSERT_EQ(h.pixel(90, 240), menucolour(second ? "yorv2.pcx" : "yorv1.pcx")) << framecount;
        ASSERT_EQ(h.pixel(290, 240), menucolour(second ? "zalik2.pcx" : "zalik1.pcx")) << framecount;
        ASSERT_EQ(h.pixel(510, 240), menucolour(second ? "wezz2.pcx" : "wezz1.pcx")) << framecount;
    }
    // The riders' transparent frames show the background: the left column of each picture.
    EXPECT_EQ(h.pixel(100 - 30, 240), menucolour("chback.pcx"));
    EXPECT_EQ(h.pixel(300 - 30, 240), menucolour("chback.pcx"));
    EXPECT_EQ(h.pixel(520 - 31, 240), menucolour("chback.pcx"));
    h.move(520, 220);
    h.runframes(1);
    EXPECT_EQ(h.pixel(510, 240), menucolour("wezz3.pcx"));
}

struct RiderCase {
    const char* name;
    tpoint at;
    size_t record;
    int32_t jumpstrength, health, bonus;
};

void PrintTo(const RiderCase& c, std::ostream* os) { *os << c.name; }

class RiderClickTest : public ChoiceTest, public ::testing::WithParamInterface<RiderCase> {};

TEST_P(RiderClickTest, SetsChosenLevelAndStateAndStillDrawsPictureThree) {
    const RiderCase& c = GetParam();
    h.click(c.at.x, c.at.y);
    EXPECT_EQ(state, levelstart);
    EXPECT_FALSE(in().clicked);
    EXPECT_EQ(chosen.jumpstrength, c.jumpstrength);
    EXPECT_EQ(chosen.health, c.health);
    EXPECT_EQ(chosen.bonus, c.bonus);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(chosen.images[i].surface, riderinfo[c.record].images[i].surface) << "picture " << i + 1;
    EXPECT_EQ(level.titlepic, "level1.pcx");
    EXPECT_EQ(level.length, 10000);
    EXPECT_EQ(level.next, &levels[1]);
    const std::string stem = c.record == 0 ? "yorv" : c.record == 1 ? "zalik" : "wezz";
    EXPECT_EQ(h.pixel(c.at.x - 20, c.at.y + 30), menucolour(stem + "3.pcx"));
}

INSTANTIATE_TEST_SUITE_P(Shell, RiderClickTest,
                         ::testing::Values(RiderCase{"Yorv", {100, 220}, 0, 9, 4, 1},
                                           RiderCase{"Zalik", {300, 220}, 1, 10, 4, 0},
                                           RiderCase{"Wezz", {520, 220}, 2, 9, 6, 0}),
                         [](const ::testing::TestParamInfo<RiderCase>& i) { return std::string(i.param.name); });

TEST_F(ChoiceTest, EscInTheFrameOfARiderClickWins) {
    h.move(100, 220);
    h.mousedown();
    h.keydown(27);
    h.runframes(1);
    EXPECT_EQ(state, enterquit);
    EXPECT_EQ(chosen.bonus, 1);  // the click was still acted on
    EXPECT_FALSE(in().escdown);
}

TEST_F(ChoiceTest, PressAndReleaseBetweenTwoFramesIsALostClick) {
    h.move(100, 220);
    h.mousedown();
    h.mouseup();
    h.runframes(3);
    EXPECT_EQ(state, choice);
    EXPECT_EQ(chosen.images[0].surface, nullptr);
}

TEST_F(ChoiceTest, HoverShowsQuitPictureTwoAndAClickOpensTheConfirmation) {
    h.move(320, 420);
    h.runframes(1);
    EXPECT_EQ(quitbuttonshows(), menucolour("quit2.pcx"));
    h.click(320, 420);
    EXPECT_EQ(state, enterquit);
    EXPECT_FALSE(in().clicked);
    h.runframes(1);
    EXPECT_EQ(state, quitscreen);
    EXPECT_EQ(shownpalette, savedpalette);
    EXPECT_EQ(h.pixel(630, 10), menucolour("quitback.pcx"));
    EXPECT_EQ(h.pixel(320, 60), menucolour("rlyquit.pcx"));
    EXPECT_EQ(h.pixel(345, 428), menucolour("god2.pcx"));  // the pointer is still over the confirm button
    EXPECT_EQ(h.pixel(350, 250), menucolour("sorry1.pcx"));
}

TEST_F(ChoiceTest, CancelReturnsToTheChoiceAndClearsEsc) {
    h.key(27);
    ASSERT_TRUE(h.until([] { return state == quitscreen; }, 3));
    h.move(320, 240);
    h.runframes(1);
    EXPECT_EQ(h.pixel(350, 250), menucolour("sorry2.pcx"));
    h.mousedown();
    h.keydown(27);
    h.runframes(1);
    EXPECT_EQ(state, choice);
    EXPECT_FALSE(in().clicked);
    EXPECT_FALSE(in().escdown);
    EXPECT_FALSE(h.ended());
    EXPECT_EQ(h.pixel(630, 10), menucolour("chback.pcx"));
}

TEST_F(ChoiceTest, EscOnTheConfirmationEndsTheProgramRunningTheExitRoutines) {
    h.key(27);
    EXPECT_EQ(state, enterquit);
    h.runframes(1);
    ASSERT_EQ(state, quitscreen);
    h.keydown(27);
    h.runframes(1);
    EXPECT_TRUE(h.ended());
    EXPECT_EQ(keys, nullptr);
    EXPECT_FALSE(displayopen);
    EXPECT_FALSE(plat::fileexists(musicfile));
    EXPECT_TRUE(h.messages().empty());
}

TEST_F(ChoiceTest, ConfirmButtonEndsTheProgram) {
    h.click(320, 420);
    ASSERT_TRUE(h.until([] { return state == quitscreen; }, 3));
    h.runframes(2);
    EXPECT_FALSE(h.ended());  // the pointer rests on the confirm button: no click yet
    h.click(320, 420);
    EXPECT_TRUE(h.ended());
    EXPECT_FALSE(plat::fileexists(musicfile));
}

TEST_F(ChoiceTest, HeldEscRepeatsThroughTheConfirmationToTheEnd) {
    h.keydown(27);
    h.runframes(1);
    EXPECT_EQ(state, enterquit);
    h.runframes(1);
    EXPECT_EQ(state, quitscreen);
    EXPECT_FALSE(h.ended());
    h.keydown(27, true);  // auto-repeat
    h.runframes(1);
    EXPECT_TRUE(h.ended());
}

TEST_F(ChoiceTest, EnterDoesNothingOnTheChoice) {
    h.key(13);
    h.runframes(2);
    EXPECT_EQ(state, choice);
}

TEST_F(ChoiceTest, EndingBlinksEverySixteenFramesAndAClickReturnsToTheChoice) {
    showpicture("crash.pcx");
    state = ending;
    h.move(5, 5);
    for (int i = 0; i < 40; ++i) {
        h.runframes(1);
        const bool shown = (framecount & 16) == 0;
        ASSERT_EQ(h.pixel(320, 240), shown ? menucolour("crash.pcx") : h.shown(0)) << framecount;
    }
    h.key(13);
    EXPECT_EQ(state, choice);
    EXPECT_FALSE(in().enterdown);
    EXPECT_EQ(h.pixel(630, 10), menucolour("chback.pcx"));
    showpicture("win.pcx");
    state = ending;
    h.runframes(2);
    h.click(5, 5, 2);
    EXPECT_EQ(state, choice);
}

TEST_F(ChoiceTest, TypedKeepsTheLastSixCharactersIncludingControlCharacters) {
    h.type("abcdefg");
    h.runframes(1);
    EXPECT_EQ(in().typed, "bcdefg");
    h.key(13);
    h.key(8);
    EXPECT_EQ(in().typed, "defg\r\b");
}

TEST_F(ChoiceTest, InactiveWindowRunsNoFramesAndResumesWhereItWas) {
    h.runframes(3);
    const int32_t before = framecount;
    h.windowevent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(h.runframes(10), 0);
    EXPECT_EQ(framecount, before);
    h.windowevent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(h.runframes(2), 2);
    EXPECT_EQ(framecount, before + 2);
    EXPECT_EQ(state, choice);
}

TEST_F(ChoiceTest, TerminationSignalEndsTheProgramThroughItsExitRoutines) {
    std::raise(SIGTERM);
    h.runframes(1);
    EXPECT_TRUE(h.ended());
    EXPECT_FALSE(plat::fileexists(musicfile));
    EXPECT_EQ(keys, nullptr);
}

// The hidden code: typed on any screen, recognised on the rider choice, once per run.
class HiddenCodeTest : public GameTest {
protected:
    void runto(const std::vector<writers::member>* extras, const std::vector<uint8_t>* rawextras) {
        h.writemain(harness::mainmembers());
        if (extras != nullptr)
            h.writeextras(*extras);
        if (rawextras != nullptr)
            h.writefile("Extras.stf", *rawextras);
        h.start();
        ASSERT_TRUE(h.until([] { return state == title; }, 100));
        h.type("xplovex");  // typed on the title, before the choice exists
        h.runframes(1);
        ASSERT_EQ(in().typed, "plovex");
        ASSERT_FALSE(secretmode);
        h.click(10, 10);
        ASSERT_TRUE(h.until([] { return state == choice; }, 3));
        before = riderinfo[0].images;
    }
    bool giggled() const { return !soundok || (sounds && sounds->find("giggle.wav") != nullptr); }
    tPlayerImage before;
};

TEST_F(HiddenCodeTest, WithExtrasTheFirstRiderTakesTheHiddenPicturesOnce) {
    auto extras = harness::extrasmembers();
    runto(&extras, nullptr);
    // The transition into the choice already ran one frame of it: the code was recognised there.
    EXPECT_TRUE(secretmode);
    EXPECT_TRUE(giggled());
    const tPlayerImage hidden = riderinfo[0].images;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(hidden[i].width, 64);
        EXPECT_EQ(hidden[i].height, 96);
    }
    h.move(5, 5);
    h.runframes(1);
    EXPECT_EQ(h.pixel(90, 240), menucolour(framecount & 16 ? "plovex2.pcx" : "plovex1.pcx"));
    // A second time changes nothing.
    h.type("plovex");
    h.runframes(2);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(riderinfo[0].images[i].surface, hidden[i].surface);
    // The clicked rider's record is copied with the hidden pictures; the hit box is the new picture's.
    h.click(131, 220);  // outside yorv's 60-pixel box, inside the hidden 64-pixel one
    EXPECT_EQ(state, levelstart);
    EXPECT_EQ(chosen.images[0].surface, hidden[0].surface);
}

TEST_F(HiddenCodeTest, WithoutExtrasOnlyTheModeSwitches) {
    runto(nullptr, nullptr);
    EXPECT_TRUE(secretmode);
    EXPECT_TRUE(giggled());
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(riderinfo[0].images[i].surface, before[i].surface);
    EXPECT_TRUE(h.messages().empty());
}

TEST_F(HiddenCodeTest, ExtrasThatIsNoArchiveLeavesThePicturesAsTheyWere) {
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'};
    runto(nullptr, &junk);
    EXPECT_TRUE(secretmode);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(riderinfo[0].images[i].surface, before[i].surface);
        EXPECT_EQ(riderinfo[0].images[i].width, 60);
    }
    EXPECT_EQ(state, choice);
    EXPECT_TRUE(h.messages().empty());
}

TEST_F(HiddenCodeTest, AHiddenPictureMissingFromExtrasLeavesThatPictureEmpty) {
    auto extras = harness::extrasmembers();
    harness::dropmember(extras, "plovex1.pcx");
    runto(&extras, nullptr);
    EXPECT_TRUE(secretmode);
    EXPECT_EQ(riderinfo[0].images[0].surface, nullptr);
    EXPECT_EQ(riderinfo[0].images[0].width, 0);
    EXPECT_EQ(riderinfo[0].images[1].width, 64);
    // A rider without picture 1 cannot be hovered or clicked.
    h.click(100, 220);
    h.runframes(1);
    EXPECT_EQ(state, choice);
}

TEST_F(GameTest, HiddenCodeIsCaseSensitive) {
    h.writemain(harness::mainmembers());
    h.writeextras(harness::extrasmembers());
    h.tochoice();
    h.type("PLOVEX");
    h.runframes(2);
    EXPECT_FALSE(secretmode);
    h.type("Plovex");
    h.runframes(2);
    EXPECT_FALSE(secretmode);
    h.type("plovex");
    h.runframes(1);
    EXPECT_TRUE(secretmode);
}

// Start-up failures: the message, shown once, then the program ends with its exit routines run.
struct StartCase {
    const char* name;
    std::function<void(Harness&)> prepare;
    const char* message;
    bool displaywasopen;
    bool cursorhidden;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartFailureTest : public ::testing::TestWithParam<StartCase> {
protected:
    void TearDown() override {
        plat::setsurfaceunavailable(false);
        plat::setrendererunavailable(false);
    }
};

TEST_P(StartFailureTest, ShowsItsMessageAndEnds) {
    const StartCase& c = GetParam();
    Harness h;
    c.prepare(h);
    h.start();
    h.runframes(3);
    EXPECT_TRUE(h.ended());
    EXPECT_EQ(h.messages(), std::vector<std::string>{c.message});
    ASSERT_EQ(h.displayopenatmessage().size(), 1u);
    EXPECT_EQ(h.displayopenatmessage()[0], c.displaywasopen);
    EXPECT_EQ(plat::systemcursorshown(), !c.cursorhidden);
    EXPECT_EQ(state, nullptr);
    EXPECT_FALSE(displayopen);
    EXPECT_EQ(keys, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, StartFailureTest,
    ::testing::Values(
        StartCase{"MissingArchive", [](Harness&) {}, "File 'Dorvel.stf' not found.", false, false},
        StartCase{"ForeignFile",
                  [](Harness& x) { x.writefile("Dorvel.stf", std::vector<uint8_t>(4000, 'x')); },
                  "File 'Dorvel.stf' not found.", false, false},
        StartCase{"EmptyFile", [](Harness& x) { x.writefile("Dorvel.stf", {}); }, "File 'Dorvel.stf' not found.",
                  false, false},
        StartCase{"BrokenDirectory",
                  [](Harness& x) {
                      // The right magic, then an entry count far beyond the file.
                      std::vector<uint8_t> bytes = {'S', 't', 'u', 'f', 'f', 's', '3', '2', 0xFF, 0xFF, 0xFF, 0x7F};
                      x.writefile("Dorvel.stf", bytes);
                  },
                  "File 'Dorvel.stf' not found.", false, false},
        StartCase{"ArchiveIsADirectory",
                  [](Harness& x) { std::filesystem::create_directory(x.dir() + "/Dorvel.stf"); },
                  "File 'Dorvel.stf' not found.", false, false},
        StartCase{"NoVideo",
                  [](Harness& x) {
                      x.writemain(harness::mainmembers());
                      setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
                  },
                  "Could not initialize Direct Draw.", false, true},
        // A window that neither a renderer nor our own path can draw in.
        StartCase{"NothingCanDrawInTheWindow",
                  [](Harness& x) {
                      x.writemain(harness::mainmembers());
                      plat::setsurfaceunavailable(true);
                      plat::setrendererunavailable(true);
                  },
                  "Could not initialize Direct Draw.", false, true}),
    [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

// The archive ends in the middle of "title.pcx": the intro's hand-over to the title cannot read it.
// Effects and music come first and "Vexlor.pcx" right before the title, so start-up reads only
// whole members.
std::vector<uint8_t> truncatedattitle() {
    std::vector<writers::member> members, pictures;
    for (auto& m : harness::mainmembers())
        (m.name.find(".pcx") == std::string::npos ? members : pictures).push_back(m);
    std::stable_partition(pictures.begin(), pictures.end(), [](const writers::member& m) {
        return m.name == "Vexlor.pcx" || m.name == "title.pcx";
    });
    members.insert(members.end(), pictures.begin(), pictures.end());
    std::vector<uint8_t> whole = writers::stuff(members);
    // Members are stored one after another up to the end of the file.
    size_t fromtitle = 0;
    bool seen = false;
    for (const auto& m : members) {
        seen = seen || m.name == "title.pcx";
        if (seen)
            fromtitle += m.data.size();
    }
    const size_t titlestart = whole.size() - fromtitle;
    whole.resize(titlestart + picture("title.pcx").width);
    return whole;
}

TEST_F(GameTest, ReadErrorInAScreenShowsOneMessageClosesTheDisplayAndLeavesTheWindowIdle) {
    h.writefile("Dorvel.stf", truncatedattitle());
    h.start();
    ASSERT_TRUE(h.until([] { return state == intro; }, 3));
    ASSERT_TRUE(h.until([] { return state != intro; }, 60));
    EXPECT_EQ(state, nullptr);
    EXPECT_FALSE(displayopen);
    EXPECT_EQ(h.messages(), std::vector<std::string>{"An error has occured."});
    const int32_t frames = framecount;
    h.click(100, 100);
    h.key(27);
    EXPECT_EQ(h.runframes(20), 0);
    EXPECT_EQ(framecount, frames);
    EXPECT_EQ(h.messages().size(), 1u);
    EXPECT_FALSE(h.ended());
    EXPECT_NE(h.window().handle(), nullptr);

    // Left to itself the loop now sleeps until the window is closed.
    std::thread closer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    });
    const uint64_t passes = plat::application().passes();
    plat::application().run(h.window());
    closer.join();
    EXPECT_LE(plat::application().passes() - passes, 5u);
    h.runframes(1);
    EXPECT_TRUE(h.ended());
    EXPECT_FALSE(plat::fileexists(musicfile));
}

} // namespace

// With no audio device the menus run silent: no music, and effects never reach the archive, so the
// click sound missing from it leaves no "output.txt" behind.
TEST_F(GameTest, WithoutAnAudioDeviceTheMenusRunSilently) {
    std::vector<writers::member> members = harness::mainmembers();
    harness::dropmember(members, "BigBoom.wav");
    h.writemain(members);
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    h.tochoice();
    EXPECT_FALSE(soundok);
    EXPECT_FALSE(musicplaying());
    h.click(buttonpos.x, buttonpos.y);
    ASSERT_TRUE(h.until([] { return state == quitscreen; }, 5));
    h.click(cancelpos.x, cancelpos.y);
    EXPECT_EQ(state, choice);
    EXPECT_EQ(sounds->count(), 0);
    EXPECT_FALSE(plat::fileexists("output.txt"));
    EXPECT_TRUE(h.messages().empty());
}
