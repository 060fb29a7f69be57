// The one main window of the game: created by the application layer, presented into by the video layer.
#pragma once

#include <string>

namespace plat {

struct Window;  // opaque to game code

// Starts SDL's video and event subsystems once; false when no video driver is available.
bool sdlstart();
// Shuts SDL down after the exit routines have run.
void sdlstop();

// The main window: caption, borderless, full-screen desktop, black background. Null on failure.
Window* createwindow(const std::string& caption, bool fullscreen);
void destroywindow(Window* w);

// True when SDL runs on its dummy video driver (tests): no pacing, no waiting, nothing shown.
bool headless();

} // namespace plat
