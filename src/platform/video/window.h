// The one main window of the game: created by the application layer, presented into by the video
// layer; and the end of the program when the display it lives on goes away or nothing can draw in it.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct Window;  // opaque to game code

// Starts SDL's video and event subsystems once; false when no video driver is available. On X11 it
// also makes a lost connection to the X server end the program through `displaylost`.
bool sdlstart();
// Shuts SDL down after the exit routines have run.
void sdlstop();

// The main window for frames of framew × frameh: caption, borderless, full-screen desktop, black
// background. Null on failure. While the player's choice is a window (setwindowedstart), it is made
// as an ordinary window of a whole multiple of the frame instead, and opening the display leaves it so.
// The caption also starts the line that says the display has gone.
Window* createwindow(const std::string& caption, bool fullscreen, int32_t framew, int32_t frameh);
void setwindowedstart(bool windowed);
// In a page the window starts in the canvas, since a page may take the screen only in answer to the
// player's input: when the player's choice is full screen, the first click or key press takes it.
// True once, at that input; false everywhere else.
bool takefullscreenatinput();
void destroywindow(Window* w);
// Whether the window is taken to be full screen but is no longer: a browser leaves full screen by
// itself (Esc is the browser's there). Never natively, where only Alt+Enter switches.
bool fullscreenleft(Window* w);

// True when SDL runs on its dummy video driver (tests): no pacing, no waiting, nothing shown.
bool headless();

// Exit code of a program whose display went away.
inline constexpr int displaylostcode = 1;
// Routines that must run even when the display has gone, such as removing a temporary file. They
// must not touch the window or SDL's video; they may run on any thread. A routine registered twice
// runs once; up to eight are kept.
void ondisplaylost(void (*proc)());
// The X server or the Wayland compositor has closed the connection: runs the routines above, writes
// one line to stderr and ends the process at once with `displaylostcode`. The exit routines and the
// static destructors do not run: every one of them that touched the window or the renderer would
// talk to a connection that is gone (and on X11 wait forever for its answer).
[[noreturn]] void displaylost(const char* why);
// Nothing is left that can put frames in the window (neither its surface nor a renderer can be had):
// ends the process as displaylost does, with `displaylostcode` and one line on stderr.
[[noreturn]] void windowunusable(const char* why);
// Whether the connection to the display has failed. Wayland reports a lost compositor as a quit
// request: the application layer asks this before treating a quit as the user's.
bool displaygone();

} // namespace plat
