// The face of presentation that the display code calls: the frame and palette in force, the slot each
// present goes in, and the presenter that puts them in the window.
#include "platform/video.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/sdlwindow.h"
#include "platform/task.h"
#include "platform/video/colours.h"
#include "platform/video/frameclock.h"
#include "platform/video/pathchoice.h"
#include "platform/video/presentlog.h"
#include "platform/video/rendererpresenter.h"
#include "platform/video/surfacepresenter.h"

namespace plat {

namespace {

using namespace video;

// Settings that outlive an open display (tests and the command line set them before it opens).
bool forcedpacing = false;
bool freerun = false;
bool forcedsmooth = false;
bool forcedtiming = false;
bool wantvsync = true;
ScaleMode scale = ScaleMode::sharp;
std::optional<PresentPath> forcedpath;
std::string reportedgl;
std::function<void()> presenthook;
double simulatedhz = 0;
const std::vector<uint32_t> noframe;

int32_t displayrefresh(SDL_Window* w) {
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(w, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    const int display = SDL_GetWindowDisplayIndex(w);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 0;
}

class Video final : public PathSwitch {
public:
    Video(Window* window, int32_t width, int32_t height)
        : window_(window), width_(width), height_(height), headless_(headless()),
          frame_(static_cast<size_t>(width) * height, 0) {
        colours_.setlayout(PixelLayout{16, 8, 0, 0});
    }

    // Picks the first presenter; false when there is none at all.
    bool open();
    void present(const Surface& frame, const PaletteEntries& palette);
    void palette(const PaletteEntries& palette);
    void palettedue(uint64_t due, uint64_t next);
    void idle();
    void force(std::optional<PresentPath> path);
    void restartgrid() { grid_.reset(); }
    void settlevsync();
    bool choosing() const { return chooser_.trying(); }
    void windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy);
    std::vector<uint32_t> readscreen(int32_t& w, int32_t& h);
    const std::vector<uint32_t>& lastframe();
    void flushlog() { log_.flush(); }
    Window* window() const { return window_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    PresentPath currentpath() const override { return presenter_->path(); }
    bool usepath(PresentPath path) override;
    bool cansmooth() const override { return renderer_ != nullptr && (renderer_->cansmooth() || !reportedgl.empty()); }
    void timing(bool on) override;

private:
    bool pacing() const { return !freerun && (!headless_ || forcedpacing); }
    bool timingpaths() const { return (!headless_ || forcedtiming) && !forcedpath; }
    // Presents wait for a vertical blank: the renderer's vsync after timing, or the simulated display.
    bool onvblank() const { return wantvsync && (simulatedhz > 0 || vsyncon_); }
    // How long before its slot a present is started, so that it lands on the last blank by the slot.
    uint64_t lead() const;
    bool pending() const { return haveframe_ && (frameid_ != shownframe_ || paletteid_ != shownpalette_); }
    bool userenderer(PresentPath path);
    FrameView view() const { return FrameView{frame_.data(), width_, height_, static_cast<size_t>(width_)}; }
    void draw();
    void setpalette(const PaletteEntries& palette);
    void show();
    void showat(int64_t slot);
    void flushplain();

    Window* window_;
    int32_t width_, height_;
    bool headless_;
    std::unique_ptr<Presenter> presenter_;
    RendererPresenter* renderer_ = nullptr;  // presenter_, when it is an SDL renderer
    PathChooser chooser_{*this};
    FrameGrid grid_;

    std::vector<uint8_t> frame_;  // the frame on screen, 8-bit, rows packed
    bool haveframe_ = false;
    PaletteEntries palette_{};
    ColourTable colours_;  // lastframe()'s lookup, 0x00RRGGBB
    std::vector<uint32_t> rgb_;
    // Identities of the frame and palette in force, and of the pair on screen.
    uint64_t frameid_ = 0, paletteid_ = 0, shownframe_ = 0, shownpalette_ = 0;
    // A palette change made outside a run of paced changes, and when it is due by itself.
    bool plainpending_ = false;
    uint64_t plaindue_ = 0;

    bool vsyncon_ = false;  // the presenter presents on vertical blank
    int32_t refreshhz_ = 0;
    uint64_t lastcpu_ = 0;  // process CPU time at the last present
    PresentLogFile log_;
};

// Held by a pointer that no static destructor releases: after exit() (a lost display server ends
// the process that way) nothing may reach SDL through a dead connection. videoclose() releases it.
std::unique_ptr<Video>& current = *new std::unique_ptr<Video>();

bool Video::userenderer(PresentPath path) {
    if (renderer_ == nullptr) {
        // A window's surface and a renderer do not share a window: the surface presenter goes first.
        presenter_.reset();
        auto r = RendererPresenter::make(window_, width_, height_);
        if (!r) {
            presenter_ = SurfacePresenter::make(window_);
            return false;
        }
        renderer_ = r.get();
        presenter_ = std::move(r);
        vsyncon_ = false;
    }
    renderer_->setsmooth(path == PresentPath::smooth, forcedsmooth || !reportedgl.empty());
    return renderer_->path() == path;
}

bool Video::usepath(PresentPath path) {
    if (path != PresentPath::surface)
        return userenderer(path);
    if (presenter_ && renderer_ == nullptr)
        return true;
    std::unique_ptr<Presenter> old = std::move(presenter_);
    renderer_ = nullptr;
    old.reset();
    presenter_ = SurfacePresenter::make(window_);
    vsyncon_ = false;
    if (presenter_)
        return true;
    userenderer(PresentPath::plain);
    return false;
}

bool Video::open() {
    log_.open(clock().now());
    if (forcedpath) {
        chooser_.stop();
        if (!usepath(*forcedpath) && !presenter_)
            return false;
        settlevsync();
        return presenter_ != nullptr;
    }
    if (!timingpaths()) {  // the dummy driver: our own path, which needs no GPU
        chooser_.stop();
        if (!usepath(PresentPath::surface) && !presenter_)
            return false;
        settlevsync();
        return presenter_ != nullptr;
    }
    if (!userenderer(PresentPath::plain) && !presenter_)
        return false;
    const bool accelerated = !reportedgl.empty() || (renderer_ != nullptr && renderer_->accelerated());
    const std::string gl = !reportedgl.empty() ? reportedgl : renderer_ != nullptr ? renderer_->glrenderer() : "";
    if (!accelerated || softwaregl(gl)) {
        // Drawing on the CPU anyway: our own lookup and scaling cost a fraction of a software GL.
        chooser_.stop();
        usepath(PresentPath::surface);
        settlevsync();
    } else {
        chooser_.restart();  // the first presents time the paths, with vsync off, before it goes on
    }
    return presenter_ != nullptr;
}

void Video::timing(bool on) {
    if (on)
        vsyncon_ = presenter_->setvsync(false);
    else
        settlevsync();
}

// Vsync goes on once the path is chosen, where wanted and where the refresh rate is known; elsewhere
// the timer alone paces.
void Video::settlevsync() {
    refreshhz_ = displayrefresh(window_->sdl);
    vsyncon_ = presenter_->setvsync(wantvsync && !freerun && refreshhz_ > 0 && !headless_);
}

uint64_t Video::lead() const {
    if (!onvblank())
        return 0;
    const double hz = simulatedhz > 0 ? simulatedhz : refreshhz_;
    return hz > 0 ? static_cast<uint64_t>(static_cast<double>(microseconds) / hz) : 0;
}

void Video::setpalette(const PaletteEntries& palette) {
    palette_ = palette;
    colours_.set(palette);
    ++paletteid_;
}

// Draws the frame in force in the palette in force, in the scaling mode in force (which any
// presenter, however new, takes from here).
void Video::draw() {
    presenter_->setscale(scale);
    presenter_->draw(view(), palette_, paletteid_);
}

// Draws and shows the frame in force in the palette in force, and logs it.
void Video::show() {
    const uint64_t begin = clock().now();
    const bool judging = timingpaths();
    if (judging) {
        int32_t ow = 0, oh = 0;
        presenter_->outputsize(ow, oh);
        chooser_.beforepresent(ow, oh, Task::anyrunning());
    }
    draw();
    presenter_->show();
    if (presenthook)
        presenthook();
    // A present's cost: its own time, or the CPU the process spent since the last one when that is
    // more (a GL that renders on the CPU does so in threads of its own, after the present returns).
    uint64_t cost = clock().now() - begin;
    if (!testclockset()) {
        const uint64_t cpu = processcpuus();
        if (lastcpu_ != 0)
            cost = std::max(cost, cpu - lastcpu_);
        lastcpu_ = cpu;
    }
    shownframe_ = frameid_;
    shownpalette_ = paletteid_;
    plainpending_ = false;
    logpresent(log_, PresentRecord{clock().now(), frameid_, paletteid_, presenter_->path()});
    if (judging)
        chooser_.afterpresent(cost, vsyncon_ || simulatedhz > 0);
}

// Shows the pair in force in slot j: waits for the slot (less the lead to its vertical blank).
void Video::showat(int64_t j) {
    const uint64_t slot = grid_.slottime(j), before = lead();
    const uint64_t target = slot > before ? slot - before : 0;
    if (clock().now() < target)
        clock().waituntil(target);
    show();
    grid_.presented(j, clock().now(), onvblank());
}

// A palette change that no frame followed in its slot goes out by itself.
void Video::flushplain() {
    if (!plainpending_ || !pending())
        return;
    const uint64_t now = clock().now();
    if (now >= plaindue_)
        showat(grid_.paletteslot(now));
}

void Video::present(const Surface& frame, const PaletteEntries& palette) {
    haveframe_ = true;
    ++frameid_;
    if (palette != palette_)
        setpalette(palette);
    if (frame.bytesperpixel() == 1 && frame.width() == width_ && frame.height() == height_) {
        for (int32_t y = 0; y < height_; ++y)
            std::memcpy(frame_.data() + static_cast<size_t>(y) * width_, frame.row(y), static_cast<size_t>(width_));
    } else {
        // A surface of another shape: what both hold is copied, the rest of the frame stays black.
        std::fill(frame_.begin(), frame_.end(), 0);
        if (frame.bytesperpixel() == 1)
            for (int32_t y = 0; y < std::min(frame.height(), height_); ++y)
                std::memcpy(frame_.data() + static_cast<size_t>(y) * width_, frame.row(y),
                            static_cast<size_t>(std::min(frame.width(), width_)));
    }
    if (!pacing()) {
        show();
        return;
    }
    // Too late for its slot (with vsync: its last vertical blank has gone by): the frame is not
    // presented, so the next one can be on time. It stays the frame on screen for palette changes.
    const int64_t j = grid_.frameslot(clock().now(), onvblank());
    if (j >= 0)
        showat(j);
}

void Video::palette(const PaletteEntries& palette) {
    if (palette == palette_)
        return;
    if (pacing())
        flushplain();  // an earlier change whose slot went by without a frame
    const bool waiting = pending();
    setpalette(palette);
    if (!haveframe_ || !pacing())
        return;  // unpaced: shown with the next frame, or when the screen is read back
    if (!waiting) {
        // Due at the start of the next slot: a flip may still come in this one.
        plainpending_ = true;
        plaindue_ = grid_.nextslotstart(clock().now());
    }
}

void Video::palettedue(uint64_t due, uint64_t next) {
    if (!pacing() || !haveframe_)
        return;
    plainpending_ = false;  // this run's own timing decides
    if (!pending()) {
        if (next == 0 && clock().now() < due)
            clock().waituntil(due);  // nothing to show, but the run still takes its time
        return;
    }
    const uint64_t now = clock().now();
    int64_t j = grid_.paletteslot(now);
    while (grid_.slottime(j) < due)  // not due in that slot: the first slot by which it is
        ++j;
    if (next != 0 && next <= std::max(grid_.slottime(j), now))
        return;  // the next change will be due by then: this one is skipped
    showat(j);
}

void Video::idle() {
    if (pacing() && pending())
        showat(grid_.paletteslot(clock().now()));
}

void Video::force(std::optional<PresentPath> path) {
    if (path) {
        chooser_.stop();
        usepath(*path);
    } else if (timingpaths()) {
        chooser_.restart();
    } else {
        chooser_.stop();
    }
    settlevsync();
}

void Video::windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy) {
    int32_t ww = 0, wh = 0, pw = 0, ph = 0, ow = 0, oh = 0;
    windowsizes(window_, ww, wh, pw, ph);
    presenter_->outputsize(ow, oh);
    if (ow <= 0 || oh <= 0) {  // nothing drawn yet: the window's own pixels
        ow = pw;
        oh = ph;
    }
    windowpointtoframe(ww, wh, ow, oh, width_, height_, wx, wy, fx, fy, scale);
}

std::vector<uint32_t> Video::readscreen(int32_t& w, int32_t& h) {
    w = h = 0;
    if (!haveframe_)
        return {};
    draw();  // the frame in force at the window's present size
    return presenter_->readback(w, h);
}

const std::vector<uint32_t>& Video::lastframe() {
    if (!haveframe_)
        return noframe;
    rgb_.resize(frame_.size());
    for (int32_t y = 0; y < height_; ++y)
        colours_.convertrow(frame_.data() + static_cast<size_t>(y) * width_, rgb_.data() + static_cast<size_t>(y) * width_,
                            width_);
    return rgb_;
}

} // namespace

bool videoopen(Window* window, int32_t width, int32_t height, bool fullscreen) {
    videoclose();
    if (window == nullptr || window->sdl == nullptr || width <= 0 || height <= 0)
        return false;
    if (fullscreen && !window->fullscreen && !window->playerwindowed) {
        setfullscreen(window, true, width, height);
    } else if (!fullscreen && window->fullscreen) {
        setfullscreen(window, false, width, height);
        SDL_SetWindowSize(window->sdl, width, height);
    }
    auto v = std::make_unique<Video>(window, width, height);
    if (!v->open())
        return false;
    current = std::move(v);
    return true;
}

void videoclose() {
    if (!current)
        return;
    current->flushlog();
    current.reset();
}

bool videoisopen() { return current != nullptr; }

void videopresent(const Surface& frame, const PaletteEntries& palette) {
    if (current)
        current->present(frame, palette);
}

void videopalette(const PaletteEntries& palette) {
    if (current)
        current->palette(palette);
}

void videopalettedue(uint64_t due, uint64_t next) {
    if (current)
        current->palettedue(due, next);
}

uint64_t videoclock() { return clock().now(); }

void videoidle() {
    if (current)
        current->idle();
}

void setpacing(bool on) {
    forcedpacing = on;
    if (current)
        current->restartgrid();
}

void setfreerun(bool on) {
    freerun = on;
    if (current) {
        current->restartgrid();
        if (!current->choosing())
            current->settlevsync();
    }
}

void setvsync(bool on) {
    wantvsync = on;
    if (current && !current->choosing())
        current->settlevsync();
}

bool vsyncwanted() { return wantvsync; }

PresentPath presentpath() { return current ? current->currentpath() : forcedpath.value_or(PresentPath::surface); }

void forcepresentpath(std::optional<PresentPath> path) {
    forcedpath = path;
    if (current)
        current->force(path);
}

void setscalemode(ScaleMode mode) { scale = mode; }

ScaleMode scalemode() { return scale; }

void setsmoothscaling(bool on) { forcedsmooth = on; }

void setpathtiming(bool on) { forcedtiming = on; }

void setreportedgl(const std::string& name) { reportedgl = name; }

void windowtoframe(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy) {
    if (!current) {
        outputtoframe(Viewport{}, 640, 480, wx, wy, fx, fy);
        return;
    }
    current->windowtoframe(wx, wy, fx, fy);
}

void togglefullscreen() {
    if (!current)
        return;
    Window* w = current->window();
    setfullscreen(w, !w->fullscreen, current->width(), current->height());
    // The next frame is drawn at the new size; the game presents one every slot.
}

std::vector<uint32_t> readscreen(int32_t& w, int32_t& h) {
    w = h = 0;
    return current ? current->readscreen(w, h) : std::vector<uint32_t>{};
}

const std::vector<uint32_t>& lastframe() { return current ? current->lastframe() : noframe; }

void setpresentclock(PresentClock* c) {
    setclock(c);
    if (current)
        current->restartgrid();
}

void setpresenthook(std::function<void()> hook) { presenthook = std::move(hook); }

void setrefreshrate(double hz) {
    simulatedhz = hz;
    if (current)
        current->restartgrid();
}

} // namespace plat
