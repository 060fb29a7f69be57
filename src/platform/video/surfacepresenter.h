// Presentation straight into the window's own pixels: our palette lookup and even-pixel scaling in
// one pass, into the surface SDL keeps for the window (shared memory on X11), with no renderer and
// no GL. What a machine without a GPU can afford every frame.
#pragma once

#include <SDL.h>

#include <atomic>
#include <memory>

#include "platform/video/colours.h"
#include "platform/video/presenter.h"
#include "platform/video/scaler.h"
#include "platform/video/videotesting.h"

namespace plat {
struct Window;
}

namespace plat::video {

class SurfacePresenter final : public Presenter {
public:
    // Null when the window has no surface of 32-bit pixels to draw into (a video driver without
    // one, such as Wayland's, where presentation goes through a renderer).
    static std::unique_ptr<SurfacePresenter> make(Window* window);
    ~SurfacePresenter() override;

    PresentPath path() const override { return PresentPath::surface; }
    void draw(const FrameView& frame, const PaletteEntries& palette, uint64_t paletteid) override;
    void show() override;
    void outputsize(int32_t& w, int32_t& h) override;
    std::vector<uint32_t> readback(int32_t& w, int32_t& h) override;
    bool setvsync(bool) override { return false; }  // window surfaces have none: the timer paces
    void setscale(ScaleMode mode) override { mode_ = mode; }

private:
    explicit SurfacePresenter(Window* window) : window_(window) {}
    static int onevent(void* self, SDL_Event* e);
    // The window's surface, with the bars painted and the whole window marked for the next show
    // whenever it is new, of a new size, or the window was uncovered.
    SDL_Surface* surface();

    Window* window_;
    SDL_Surface* known_ = nullptr;  // the surface the bars were painted on, and its size
    int32_t knownw_ = 0, knownh_ = 0;
    int32_t outw_ = 0, outh_ = 0;   // the part of it the window really shows
    Viewport viewport_;
    ScaleMode mode_ = ScaleMode::sharp;
    ScaleMode paintedmode_ = ScaleMode::sharp;  // the mode the bars were painted for
    bool wholewindow_ = true;  // the next show updates the bars too
    std::atomic<bool> exposed_{false};  // set from the event watch
    ColourTable colours_;
    uint64_t paletteid_ = ~uint64_t{0};
    Scaler scaler_;
};

} // namespace plat::video
