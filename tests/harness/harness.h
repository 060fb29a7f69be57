// Whole-game test harness: runs the real program — unit start-up, the main window, the message loop
// and its idle handler — under SDL's dummy video and audio drivers in a working directory of its own,
// and feeds it input as SDL events so that input travels the real event path.
//
// Every run starts from the globals of a fresh process (the shell's resetprogram), so one process
// may hold many runs, one after the other: a test binary passes run whole as well as one test per
// process under ctest. The random generator gets a fixed seed once start-up has run, so spawns repeat.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/writers.h"
#include "platform/app.h"
#include "world/gamedata.h"

class TDorvelWindow;

namespace harness {

class Harness {
public:
    // Makes a fresh temporary working directory and changes into it; chooses the dummy drivers.
    Harness();
    // Ends the program if it still runs (exit routines included), goes back and removes the folder.
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    const std::string& dir() const { return dir_; }
    // Writes "Dorvel.stf" / "Extras.stf" (or any file) into the working directory.
    void writemain(const std::vector<writers::member>& members);
    void writeextras(const std::vector<writers::member>& members);
    void writefile(const std::string& name, const std::vector<uint8_t>& bytes);

    // The seed the random generator gets right after start-up (which seeds it from the clock).
    // Before start(); the default is 1.
    void randomseed(uint32_t seed) { seed_ = seed; }
    // Leaves the generator as start-up seeded it: a recorded run brings its own seed, and playing it
    // back must not depend on the harness's.
    void keepstartseed() { keepseed_ = true; }
    // Every game global as in a fresh process, then unit start-up, the application and the main
    // window, as the program does; runs no frame yet.
    void start();
    // The loop as the browser runs it, from start() on: each pass is then animation frames, each after
    // `tick` has moved the clock on to its time, until one has run the game (or nothing ran). Frames
    // due within `within` µs of an animation frame go out at it.
    void browserloop(std::function<void()> tick, uint64_t within);
    // One pass of the message loop: every queued event is handled, then the idle handler runs once
    // (or, with nothing to run, the pass returns instead of sleeping).
    plat::LoopPass pass();
    // Animation frames run by passes in the browser's loop so far.
    int animationframes() const { return animationframes_; }
    // Runs n passes; returns how many of them ran the idle handler. Stops when the program ends.
    int runframes(int n);
    // Runs passes until `pred` holds (checked before each pass) or `maxframes` passes have run.
    bool until(const std::function<bool()>& pred, int maxframes);
    // start(), then frames until the rider-choice screen runs (the title is clicked through).
    void tochoice();

    // The loop ended: the program has run its exit routines and would return exit code 0.
    bool ended() const { return ended_; }
    // Ends the program as closing the window would: the loop ends, the exit routines run.
    void finish();

    // Input, queued to be handled before the next frame. Positions are frame coordinates.
    void move(int32_t x, int32_t y);
    void mousedown(uint8_t sdlbutton = 1);
    void mouseup(uint8_t sdlbutton = 1);
    // move, button down, one frame, button up.
    void click(int32_t x, int32_t y, uint8_t sdlbutton = 1);
    // A key by virtual-key code (13, 27, 17, 37 … 40, letters, digits). The key is also held for key
    // polling until keyup.
    void keydown(uint16_t vk, bool repeat = false, uint16_t sdlmod = 0);
    void keyup(uint16_t vk, uint16_t sdlmod = 0);
    // keydown, one frame, keyup.
    void key(uint16_t vk);
    // A raw SDL key event, for keys the virtual-key helpers do not name (keypad Enter …).
    void sdlkey(bool down, int32_t sdlkeycode, int32_t sdlscancode, uint16_t sdlmod = 0, bool repeat = false);
    // Typed text as the window's text-input event delivers it.
    void type(const std::string& text);
    // Focus lost / gained, minimised / restored: the window's active flag.
    void windowevent(uint8_t sdlwindowevent);

    // What the program showed in its message box, in order.
    const std::vector<std::string>& messages() const { return messages_; }
    // Whether the display was open when each message was shown.
    const std::vector<bool>& displayopenatmessage() const { return openatmessage_; }

    TDorvelWindow& window() const;
    // The presented frame as 0x00RRGGBB pixels (empty before the first flip).
    const std::vector<uint32_t>& frame() const;
    uint32_t pixel(int32_t x, int32_t y) const;
    // The colour index `colour` as the display shows it now.
    uint32_t shown(uint8_t colour) const;

private:
    std::unique_ptr<TDorvelWindow> form_;  // the running program's main window
    void frametowindow(int32_t fx, int32_t fy, int32_t& wx, int32_t& wy) const;
    uint32_t windowid() const;

    std::string dir_;
    std::string olddir_;
    bool started_ = false;
    bool ended_ = false;
    uint32_t seed_ = 1;
    bool seeded_ = false;
    bool keepseed_ = false;
    std::function<void()> tick_;
    uint64_t within_ = 0;
    int animationframes_ = 0;
    std::vector<std::string> messages_;
    std::vector<bool> openatmessage_;
};

// RGB of palette entry `index` of a test picture's palette (see gameassets.h).
uint32_t rgbof(uint8_t seed, uint8_t index);

// Calls `seen` each time the palette given to the display becomes the saved palette in full (the last
// step of a fade-in, or the saved palette set outright after another one). The presented frame then
// shows in those colours, so `seen` can read which frame each fade brought up. One watch at a time;
// it ends with the object.
class fadeinwatch {
public:
    explicit fadeinwatch(std::function<void()> seen);
    ~fadeinwatch();
    fadeinwatch(const fadeinwatch&) = delete;
    fadeinwatch& operator=(const fadeinwatch&) = delete;
};

} // namespace harness
