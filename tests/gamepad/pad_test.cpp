// The game played with a gamepad alone: SDL's virtual joystick, plugged into the running game, goes
// through the real event path and key polling.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "gameassets.h"
#include "harness.h"
#include "platform/input/gamepad.h"
#include "shell/dorvelgame.h"
#include "shell/screens.h"
#include "virtualpad.h"
#include "world/keys.h"
#include "world/level.h"

namespace {

// Full tilt crosses the 640 pixels of the frame in 1.5 s, 90 frames.
constexpr double padcursorspeed = 640.0 / 90.0;

using harness::VirtualPad;

class PadGame : public ::testing::Test {
protected:
    void SetUp() override {
        // The dummy video driver's window never has the input focus, and SDL drops pad input
        // without it unless asked not to.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        h.writemain(harness::mainmembers());
    }
    void TearDown() override { pad.reset(); }
    // Plugs the pad into the running game, which sees it on its next pass.
    void plugin() {
        pad = std::make_unique<VirtualPad>();
        ASSERT_TRUE(pad->ok()) << SDL_GetError();
        h.runframes(1);
        ASSERT_EQ(plat::gamepadcount(), 1);
    }
    void start() {
        h.start();
        plugin();
    }
    void tochoice() {
        h.tochoice();
        plugin();
    }

    // Presses and lets go of a button with one frame in between.
    void tap(SDL_GameControllerButton b) {
        pad->press(b);
        h.runframes(1);
        pad->release(b);
        h.runframes(1);
    }
    // Holds a D-pad direction until the cursor satisfies `there`.
    bool steer(SDL_GameControllerButton b, const std::function<bool()>& there) {
        pad->press(b);
        const bool ok = h.until(there, 200);
        pad->release(b);
        h.runframes(1);
        return ok;
    }
    int32_t mousex() const { return h.window().mousex; }
    int32_t mousey() const { return h.window().mousey; }

    harness::Harness h;
    std::unique_ptr<VirtualPad> pad;
};

TEST_F(PadGame, TitleRiderChoiceLevelAndQuitWithThePadAlone) {
    start();
    ASSERT_TRUE(h.until([] { return state == title; }, 100));
    tap(SDL_CONTROLLER_BUTTON_START);  // Enter leaves the title
    ASSERT_TRUE(h.until([] { return state == choice; }, 10));

    // The cursor goes to the first rider (100, 220) with the D-pad, and A clicks it.
    ASSERT_TRUE(steer(SDL_CONTROLLER_BUTTON_DPAD_DOWN, [&] { return mousey() >= 215; }));
    ASSERT_TRUE(steer(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, [&] { return mousex() >= 95; }));
    EXPECT_LT(mousey(), 230);
    EXPECT_LT(mousex(), 110);
    pad->press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(h.until([] { return state == levelrun; }, 10));
    pad->release(SDL_CONTROLLER_BUTTON_A);
    h.runframes(1);
    EXPECT_FALSE(h.window().clicked);
    EXPECT_FALSE(keys->isdown(VK_CONTROL));  // the click that chose the rider is no jump

    // In the level the pad holds the riding keys for as long as it holds the buttons.
    pad->press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    h.runframes(2);
    EXPECT_TRUE(keys->isdown(VK_RIGHT));
    EXPECT_FALSE(keys->isdown(VK_LEFT));
    pad->release(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    pad->stick(-32768, 0);
    h.runframes(2);
    EXPECT_TRUE(keys->isdown(VK_LEFT));
    EXPECT_FALSE(keys->isdown(VK_RIGHT));
    pad->stick(0, 0);
    pad->press(SDL_CONTROLLER_BUTTON_A);
    h.runframes(2);
    EXPECT_TRUE(keys->isdown(VK_CONTROL));
    EXPECT_FALSE(h.window().clicked);  // A jumps here, it does not click
    pad->release(SDL_CONTROLLER_BUTTON_A);
    pad->press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    h.runframes(2);
    EXPECT_FALSE(keys->isdown(VK_CONTROL));
    EXPECT_TRUE(keys->isdown(VK_UP));
    pad->release(SDL_CONTROLLER_BUTTON_DPAD_UP);
    h.runframes(1);
    EXPECT_FALSE(keys->isdown(VK_UP) || keys->isdown(VK_LEFT) || keys->isdown(VK_RIGHT));
    EXPECT_EQ(state, levelrun);

    // B leaves the level like Esc, B on the rider choice opens the quit confirmation, B there ends.
    tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(state, choice);
    tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(state, quitscreen);
    pad->press(SDL_CONTROLLER_BUTTON_B);
    h.runframes(2);
    EXPECT_TRUE(h.ended());
}

TEST_F(PadGame, MenuButtonsAreClickEnterAndEscAtTheCursor) {
    tochoice();
    h.move(320, 300);  // the mouse puts the cursor somewhere; the pad carries on from there
    h.runframes(1);
    // The quit button at (320, 420): down to it, then A clicks it.
    ASSERT_TRUE(steer(SDL_CONTROLLER_BUTTON_DPAD_DOWN, [&] { return mousey() >= 415; }));
    EXPECT_EQ(mousex(), 320);
    tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(state, quitscreen);
    // Back is Esc as well: on the quit confirmation it ends the program.
    pad->press(SDL_CONTROLLER_BUTTON_BACK);
    h.runframes(1);
    EXPECT_TRUE(h.ended());
}

TEST_F(PadGame, StartIsEnterAndTypesItLikeTheKey) {
    start();
    ASSERT_TRUE(h.until([] { return state == title; }, 100));
    pad->press(SDL_CONTROLLER_BUTTON_START);
    h.runframes(1);
    EXPECT_EQ(state, enterchoice);
    EXPECT_EQ(h.window().typed, "\r");
    pad->release(SDL_CONTROLLER_BUTTON_START);
    h.runframes(1);
    EXPECT_FALSE(h.window().enterdown);
}

TEST_F(PadGame, FullTiltCrossesTheScreenInNinetyFramesAndStopsAtTheEdge) {
    tochoice();
    h.move(0, 0);
    h.runframes(1);
    ASSERT_EQ(mousex(), 0);
    pad->stick(32767, 0);
    int frames = 0;
    while (mousex() < 639 && frames < 300) {
        h.runframes(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 90, 1);  // 1.5 s at 60 frames per second
    h.runframes(5);
    EXPECT_EQ(mousex(), 639);
    EXPECT_EQ(mousey(), 0);

    // A stick at rest inside its dead zone leaves the cursor where it is; half tilt goes slower.
    pad->stick(-4000, 3000);
    h.runframes(10);
    EXPECT_EQ(mousex(), 639);
    EXPECT_EQ(mousey(), 0);
    pad->stick(0, 20384);  // half-way between the dead zone and full tilt
    h.runframes(10);
    EXPECT_NEAR(mousey(), 10 * padcursorspeed / 2, 2);
}

TEST_F(PadGame, UnpluggingThePadMidLevelLeavesTheGameOnTheKeyboard) {
    tochoice();
    h.click(100, 220);
    ASSERT_TRUE(h.until([] { return state == levelrun; }, 10));
    pad->press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    pad->press(SDL_CONTROLLER_BUTTON_A);
    h.runframes(2);
    ASSERT_TRUE(keys->isdown(VK_RIGHT));
    ASSERT_TRUE(keys->isdown(VK_CONTROL));

    pad->unplug();
    h.runframes(3);
    EXPECT_EQ(plat::gamepadcount(), 0);
    EXPECT_FALSE(keys->isdown(VK_RIGHT));
    EXPECT_FALSE(keys->isdown(VK_CONTROL));
    EXPECT_EQ(state, levelrun);
    EXPECT_TRUE(h.messages().empty());
    h.runframes(30);
    EXPECT_EQ(state, levelrun);

    // The keyboard still rides and still leaves the level.
    h.keydown(VK_RIGHT);
    h.runframes(1);
    EXPECT_TRUE(keys->isdown(VK_RIGHT));
    h.keyup(VK_RIGHT);
    h.key(VK_ESCAPE);
    EXPECT_EQ(state, choice);
}

TEST_F(PadGame, UnpluggingWhileAButtonIsDownLetsItGo) {
    tochoice();
    pad->press(SDL_CONTROLLER_BUTTON_B);
    pad->press(SDL_CONTROLLER_BUTTON_A);
    h.runframes(1);
    EXPECT_EQ(state, enterquit);  // Esc acted on
    pad->unplug();
    h.runframes(2);
    EXPECT_FALSE(h.window().clicked);
    EXPECT_FALSE(h.window().escdown);
    EXPECT_EQ(state, quitscreen);
    EXPECT_FALSE(h.ended());

    // A pad plugged in again works at once.
    VirtualPad again;
    ASSERT_TRUE(again.ok());
    h.runframes(1);
    EXPECT_EQ(plat::gamepadcount(), 1);
    again.press(SDL_CONTROLLER_BUTTON_B);
    h.runframes(1);
    EXPECT_TRUE(h.ended());
}


TEST_F(PadGame, ASecondRunInTheSameProcessStartsWithThePadCursorAtTheTopLeft) {
    // The first run leaves the pad's cursor far from the corner, and ends inside a level.
    tochoice();
    h.move(320, 300);
    h.runframes(1);
    ASSERT_TRUE(steer(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, [&] { return mousex() >= 400; }));
    h.click(100, 220);
    ASSERT_TRUE(h.until([] { return state == levelrun; }, 10));
    h.finish();
    pad.reset();

    // The second run never moves the mouse: the pad's cursor starts where a fresh process has it.
    harness::Harness again;
    again.writemain(harness::mainmembers());
    again.start();
    VirtualPad second;
    ASSERT_TRUE(second.ok()) << SDL_GetError();
    ASSERT_TRUE(again.until([] { return state == title; }, 100));
    second.press(SDL_CONTROLLER_BUTTON_A);  // on the menus A is a click
    again.runframes(1);
    second.release(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(again.until([] { return state == choice; }, 10));
    second.press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    again.runframes(1);
    second.release(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    again.runframes(1);
    EXPECT_EQ(again.window().mousex, static_cast<int32_t>(padcursorspeed));
    EXPECT_EQ(again.window().mousey, 0);
}

} // namespace
