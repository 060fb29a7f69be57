// Screenshots: F12 saves the frame on screen, 640 × 480 in its palette, as a PNG in the player's
// pictures folder; the encoding runs on a thread of its own so that the frame loop never waits for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// Takes the frame on screen now and saves it in the background. Nothing on screen yet: nothing saved.
// A folder that cannot be made or written, or a full disk, costs only the screenshot, with one line
// on stderr.
void screenshot();

// Where screenshots go: $XDG_PICTURES_DIR/Dorvel, or ~/Pictures/Dorvel when that is unset.
std::string screenshotfolder();

// The file name a screenshot taken at `when` (seconds since the epoch, local time) gets, without
// a folder: dorvel-YYYY-MM-DD-HHMMSS.png.
std::string screenshotname(int64_t when);

// Waits until every screenshot taken so far has been written (or has failed). The program's end
// waits for them; so do tests.
void screenshotswait();

// The path of the last screenshot written, empty when none was (tests).
std::string lastscreenshot();

// Writes w × h pixels of 0x00RRGGBB as a PNG into `f`: 8-bit with a palette when the picture has at
// most 256 colours (a frame on screen always has), 24-bit RGB otherwise. Empty on success, else what
// went wrong (the file's state is then undefined). `f` is flushed and stays open.
std::string writepng(std::FILE* f, const std::vector<uint32_t>& pixels, int32_t w, int32_t h);

} // namespace plat
