// What a way of putting frames in the window offers the rest of the presentation: draw a frame with
// its bars, show it, tell the output's size, read back what was drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video/videotesting.h"

namespace plat::video {

// The frame to draw: height rows of width palette indices, `pitch` bytes apart.
struct FrameView {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    size_t pitch = 0;
};

class Presenter {
public:
    virtual ~Presenter() = default;
    virtual PresentPath path() const = 0;
    // Draws the frame in the palette (`paletteid` changes whenever the palette does) into the
    // window's next picture, letterboxed with black bars, without showing it.
    virtual void draw(const FrameView& frame, const PaletteEntries& palette, uint64_t paletteid) = 0;
    // Puts the drawn picture on screen.
    virtual void show() = 0;
    // The size in pixels of what the picture is drawn for.
    virtual void outputsize(int32_t& w, int32_t& h) = 0;
    // What draw() last drew, as 0x00RRGGBB pixels of w × h; empty when nothing can be read back.
    virtual std::vector<uint32_t> readback(int32_t& w, int32_t& h) = 0;
    // Whether presents wait for the display's vertical blank; returns whether they now do.
    virtual bool setvsync(bool on) = 0;
    // How the frame fills the output from the next draw on.
    virtual void setscale(ScaleMode mode) = 0;
};

} // namespace plat::video
