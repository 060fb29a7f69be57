// Presentation's inner state, shared by its files: the settings that outlive an open display, and
// the open display itself, which owns the frame and palette in force, the slot grid and the presenter.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/video/colours.h"
#include "platform/video/frameclock.h"
#include "platform/video/pathchoice.h"
#include "platform/video/presenter.h"
#include "platform/video/presentlog.h"
#include "platform/video/rendererpresenter.h"
#include "platform/video/sdlwindow.h"
#include "platform/video/videotesting.h"

namespace plat::video {

// Settings that outlive an open display (tests and the command line set them before it opens).
struct Knobs {
    bool forcedpacing = false;
    bool freerun = false;
    bool forcedsmooth = false;
    bool forcedtiming = false;
    bool wantvsync = true;
    ScaleMode scale = ScaleMode::sharp;
    std::optional<PresentPath> forcedpath;
    std::string reportedgl;
    bool nosurface = false;   // the window has no surface to draw into, as a Wayland window has none
    bool norenderer = false;  // no renderer can be made for the window
    std::function<void()> presenthook;
    double simulatedhz = 0;
};
Knobs& knobs();

class Video final : public PathSwitch {
public:
    Video(Window* window, int32_t width, int32_t height)
        : window_(window), width_(width), height_(height), headless_(headless()),
          frame_(static_cast<size_t>(width) * height, 0) {
        colours_.setlayout(PixelLayout{16, 8, 0, 0});
    }

    // Picks the first presenter; false when there is none at all. Once open, there always is one: a
    // switch of paths that leaves none ends the program.
    bool open();
    void present(const Surface& frame, const PaletteEntries& palette);
    void palette(const PaletteEntries& palette);
    void palettedue(uint64_t due, uint64_t next);
    void idle();
    // The browser's loop: puts on screen the newest queued frame due by `by` (older ones due by then
    // are late, and are left out as a late frame is), and says whether it did in `shown`; true while
    // queued frames are still to come.
    bool drain(uint64_t by, bool& shown);
    bool queued() const { return !queue_.empty(); }
    // The browser's loop: whether the game owes a frame by `by` (see videoframedue).
    FrameDue framedue(uint64_t by);
    void force(std::optional<PresentPath> path);
    void restartgrid() { grid_.reset(); }
    void settlevsync();
    bool choosing() const { return chooser_.trying(); }
    void windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy);
    std::vector<uint32_t> readscreen(int32_t& w, int32_t& h);
    const std::vector<uint32_t>& lastframe();
    bool screenframe(std::vector<uint8_t>& pixels, PaletteEntries& palette, int32_t& w, int32_t& h) const;
    void flushlog() { log_.flush(); }
    int32_t renderersmade() const { return renderersmade_; }
    Window* window() const { return window_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    PresentPath currentpath() const override { return presenter_->path(); }
    bool usepath(PresentPath path) override;
    bool cansmooth() const override { return renderer_ != nullptr && (renderer_->cansmooth() || !knobs().reportedgl.empty()); }
    void timing(bool on) override;

private:
    bool pacing() const { return !knobs().freerun && (!headless_ || knobs().forcedpacing); }
    bool timingpaths() const { return (!headless_ || knobs().forcedtiming) && !knobs().forcedpath; }
    // Presents wait for a vertical blank: the renderer's vsync after timing, or the simulated display.
    bool onvblank() const { return knobs().wantvsync && (knobs().simulatedhz > 0 || vsyncon_); }
    // How long before its slot a present is started, so that it lands on the last blank by the slot.
    uint64_t lead() const;
    bool pending() const { return haveframe_ && (frameid_ != shownframe_ || paletteid_ != shownpalette_); }
    std::unique_ptr<RendererPresenter> makerenderer();
    std::unique_ptr<Presenter> makesurface();
    bool userenderer(PresentPath path);
    bool switchpath(PresentPath path);
    FrameView view() const { return FrameView{frame_.data(), width_, height_, static_cast<size_t>(width_)}; }
    void draw(const FrameView& frame, const PaletteEntries& palette, uint64_t paletteid);
    void draw() { draw(view(), palette_, paletteid_); }
    void setpalette(const PaletteEntries& palette);
    // Puts a frame in a palette on screen and logs it under their identities.
    void display(const FrameView& frame, const PaletteEntries& palette, uint64_t frameid, uint64_t paletteid);
    // The pair in force goes on screen now, or, with the clock ahead, into the queue due at `due`.
    void show(uint64_t due = 0);
    void showat(int64_t slot);
    void flushplain();

    Window* window_;
    int32_t width_, height_;
    bool headless_;
    std::unique_ptr<Presenter> presenter_;  // never null once open() has succeeded
    RendererPresenter* renderer_ = nullptr;  // presenter_, when it is an SDL renderer
    int32_t renderersmade_ = 0;
    // The window's surface was asked for and not had (a Wayland window has none): it is not asked
    // for again while the display is open, since each try costs the renderer and its GL context.
    bool nosurface_ = false;
    PathChooser chooser_{*this};
    FrameGrid grid_;

    std::vector<uint8_t> frame_;  // the frame on screen, 8-bit, rows packed
    bool haveframe_ = false;
    PaletteEntries palette_{};
    ColourTable colours_;  // lastframe()'s lookup, 0x00RRGGBB
    std::vector<uint32_t> rgb_;
    // Identities of the frame and palette in force, and of the pair on screen.
    uint64_t frameid_ = 0, paletteid_ = 0, shownframe_ = 0, shownpalette_ = 0;
    // With the clock ahead: frames made but not yet due, oldest first. Frames of a fade share one copy.
    struct Queued {
        std::shared_ptr<const std::vector<uint8_t>> pixels;
        PaletteEntries palette{};
        uint64_t frameid = 0, paletteid = 0, due = 0;
    };
    std::deque<Queued> queue_;
    bool displayed_ = false;    // a frame has gone on screen, at lastdisplay_
    uint64_t lastdisplay_ = 0;
    // A palette change made outside a run of paced changes, and when it is due by itself.
    bool plainpending_ = false;
    uint64_t plaindue_ = 0;

    bool vsyncon_ = false;  // the presenter presents on vertical blank
    int32_t refreshhz_ = 0;
    uint64_t lastcpu_ = 0;  // process CPU time at the last present
    PresentLogFile log_;
};

// The open display; empty while none is. Never released by a static destructor: after exit() (a lost
// display server ends the process that way) nothing may reach SDL through a dead connection.
// videoclose() releases it.
std::unique_ptr<Video>& current();

} // namespace plat::video
