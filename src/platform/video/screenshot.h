// Screenshots: F12 saves the frame on screen, in its own size and palette, as a PNG in the player's
// pictures folder; the encoding runs on a thread of its own so that the frame loop never waits for it.
// In the browser the PNG is offered as a download under the same name instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/video/surface.h"

namespace plat {

// Takes the frame on screen now and saves it in the background as <pictures>/<app>/<app in lower
// case>-<date and time>.png. Nothing on screen yet: nothing saved. A folder that cannot be made or
// written, or a full disk, costs only the screenshot, with one line on stderr. The file appears under
// its name only when it is whole.
void screenshot(const std::string& app);

// Where screenshots of `app` go: the desktop's pictures folder (see picturesfolder), then `app`.
std::string screenshotfolder(const std::string& app);

// The file name a screenshot of `app` taken at `when` (seconds since the epoch, local time) gets,
// without a folder: <app in lower case>-YYYY-MM-DD-HHMMSS.png.
std::string screenshotname(const std::string& app, int64_t when);

// Waits until every screenshot taken so far has been written (or has failed). The program's end
// waits for them; so do tests.
void screenshotswait();

// The path of the last screenshot written, empty when none was (tests).
std::string lastscreenshot();

// A w × h picture of 8-bit pixels, rows packed, in `palette`, as the bytes of an 8-bit PNG with that
// palette. Empty with `why` set when it cannot be encoded.
std::vector<uint8_t> encodepng(const std::vector<uint8_t>& pixels, const PaletteEntries& palette, int32_t w, int32_t h,
                               std::string& why);

// Tests: runs on the task thread once the PNG is written, before it takes its name.
void setscreenshotwritehook(std::function<void()> hook);

} // namespace plat
