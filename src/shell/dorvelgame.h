// The main window's module: TDorvelWindow with its event handlers and idle handler, the start-up
// state, and the program's entry and end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/app.h"
#include "shell/input.h"
#include "shell/settings.h"

class TDorvelWindow : public plat::Form, public tinputfields {
public:
    TDorvelWindow();
    ~TDorvelWindow() override;

    void FormCreate() override;
    void FormKeyDown(uint16_t& key, plat::ShiftState shift) override;
    void FormKeyUp(uint16_t& key, plat::ShiftState shift) override;
    void FormKeyPress(char& key) override;
    void FormMouseDown(plat::MouseButton button, plat::ShiftState shift, int32_t x, int32_t y) override;
    void FormMouseUp(plat::MouseButton button, plat::ShiftState shift, int32_t x, int32_t y) override;
    void FormMouseMove(plat::ShiftState shift, int32_t x, int32_t y) override;
    void MediaPlayerNotify() override;
    // A pad's buttons, as the game maps them (shell/padcontrol).
    void padpressed(int32_t pad, plat::PadButton button) override;
    void padreleased(int32_t pad, plat::PadButton button) override;
    void padunplugged(int32_t pad) override;
    // The loop sleeps while there is no screen to run.
    bool idlework() const override;

    // Runs one frame of the current screen while the window is active; always asks to be called again.
    void AppIdle(bool& done);
};

// The one main window; null before it is created and after the program has ended.
extern TDorvelWindow* DorvelWindow;

// How the program starts. The defaults are the game as it always was: full screen, music, sound.
struct tstartmode {
    bool fullscreen = true;  // false: the display opens in a window
    bool music = true;       // false: no music is started, nor copied out
    bool sound = true;       // false: effects stay off, as without a sound device
};
extern tstartmode startmode;

// Puts the player's settings (file and command line) in place before the program runs: the start
// mode, vsync, the scaling mode, both volumes and the archive folder.
void applysettings(const tsettings& settings);
// From now on Alt+Enter remembers the display mode in `store`; null: nothing is remembered.
void remembersettingsin(tsettingsstore* store);

// The first state: opens the archive, the display, sound and music, and fades in the intro picture.
void startup();

// Module start-up: registers the deletion of the temporary music file as an exit routine.
void initdorvelgame();

// The program, in the pieces that the executable and the whole-game tests share.
void initunits();      // every module's start-up, in the program's order
// The application and the main window (its FormCreate runs); null without SDL. The caller holds the
// window in its own scope until closeprogram.
std::unique_ptr<TDorvelWindow> openprogram();
// The exit routines, newest first (the display closes among them), then the window and SDL.
void closeprogram(std::unique_ptr<TDorvelWindow> form);
// Every global of the game back to its value in a fresh process: for running the program again in
// the same process, after closeprogram. The player's settings (applysettings) are left alone: they
// are what the program is started with, not what a run leaves behind.
void resetprogram();
// All of it with the message loop in between; `finished` gets the exit code (0, or 3 when a recording
// played back went out of step, …). The loop runs here, or in the browser from its animation frames:
// there this returns at once and `finished` comes at the end.
void dorvelrun(std::function<void(int)> finished);
// The same where the loop runs here: returns the exit code.
int dorvelmain();
