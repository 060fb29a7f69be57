// The open display's pacing: each frame and palette change in its slot of the 60-a-second grid, late
// frames dropped, fades' palette runs, and the frame on screen in its palette.
#include "platform/video/videostate.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/core/task.h"

namespace plat::video {
uint64_t Video::lead() const {
    if (!onvblank())
        return 0;
    const double hz = knobs().simulatedhz > 0 ? knobs().simulatedhz : refreshhz_;
    return hz > 0 ? static_cast<uint64_t>(static_cast<double>(microseconds) / hz) : 0;
}

void Video::setpalette(const PaletteEntries& palette) {
    palette_ = palette;
    colours_.set(palette);
    ++paletteid_;
}

// Draws a frame in a palette in the scaling mode in force (which any presenter, however new, takes
// from here).
void Video::draw(const FrameView& frame, const PaletteEntries& palette, uint64_t paletteid) {
    presenter_->setscale(knobs().scale);
    presenter_->draw(frame, palette, paletteid);
}

void Video::display(const FrameView& frame, const PaletteEntries& palette, uint64_t frameid, uint64_t paletteid) {
    const uint64_t begin = baseclock().now();
    const bool judging = timingpaths();
    if (judging) {
        int32_t ow = 0, oh = 0;
        presenter_->outputsize(ow, oh);
        chooser_.beforepresent(ow, oh, Task::anyrunning());
    }
    draw(frame, palette, paletteid);
    presenter_->show();
    if (knobs().presenthook)
        knobs().presenthook();
    // A present's cost: its own time, or the CPU the process spent since the last one when that is
    // more (a GL that renders on the CPU does so in threads of its own, after the present returns).
    uint64_t cost = baseclock().now() - begin;
    if (!testclockset()) {
        const uint64_t cpu = processcpuus();
        if (lastcpu_ != 0)
            cost = std::max(cost, cpu - lastcpu_);
        lastcpu_ = cpu;
    }
    logpresent(log_, PresentRecord{baseclock().now(), frameid, paletteid, presenter_->path()});
    displayed_ = true;
    lastdisplay_ = baseclock().now();
    if (judging)
        chooser_.afterpresent(cost, vsyncon_ || knobs().simulatedhz > 0);
}

void Video::show(uint64_t due) {
    if (ahead() && pacing()) {
        // Nothing may wait: the pair is copied as it is now and goes on screen when it is due. A
        // run of palette changes over one frame shares that frame's copy.
        Queued q{nullptr, palette_, frameid_, paletteid_, due};
        if (!queue_.empty() && queue_.back().frameid == frameid_)
            q.pixels = queue_.back().pixels;
        else
            q.pixels = std::make_shared<const std::vector<uint8_t>>(frame_);
        queue_.push_back(std::move(q));
    } else {
        display(view(), palette_, frameid_, paletteid_);
    }
    shownframe_ = frameid_;
    shownpalette_ = paletteid_;
    plainpending_ = false;
}

// Shows the pair in force in slot j: waits for the slot (less the lead to its vertical blank).
void Video::showat(int64_t j) {
    const uint64_t slot = grid_.slottime(j), before = lead();
    const uint64_t target = slot > before ? slot - before : 0;
    if (clock().now() < target)
        clock().waituntil(target);
    show(target);
    grid_.presented(j, clock().now(), onvblank());
}

bool Video::drain(uint64_t by, bool& shown) {
    const Queued* due = nullptr;
    size_t n = 0;
    while (n < queue_.size() && queue_[n].due <= by)
        due = &queue_[n++];
    if (due != nullptr) {
        const FrameView v{due->pixels->data(), width_, height_, static_cast<size_t>(width_)};
        display(v, due->palette, due->frameid, due->paletteid);
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    }
    shown = due != nullptr;
    return !queue_.empty();
}

FrameDue Video::framedue(uint64_t by) {
    if (!pacing() || !ahead())
        return FrameDue::unpaced;
    // The game's clock runs ahead to the slot of each frame it queues (and through a fade's waits):
    // while it has not passed the next animation frame, the waiting loop would already be making
    // the next frame.
    return clock().now() <= by ? FrameDue::owed : FrameDue::notyet;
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
        // A time demo in a page: the browser shows one picture an animation frame at most, so a frame
        // is drawn only when a slot has gone by since the last one drawn; the others are made (and a
        // recorded run's hashes taken) but would never be seen.
        if (ahead() && displayed_ && baseclock().now() < lastdisplay_ + slotus)
            return;
        show(clock().now());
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

bool Video::screenframe(std::vector<uint8_t>& pixels, PaletteEntries& palette, int32_t& w, int32_t& h) const {
    if (!haveframe_)
        return false;
    pixels = frame_;
    palette = palette_;
    w = width_;
    h = height_;
    return true;
}

const std::vector<uint32_t>& Video::lastframe() {
    if (!haveframe_) {
        rgb_.clear();
        return rgb_;
    }
    rgb_.resize(frame_.size());
    for (int32_t y = 0; y < height_; ++y)
        colours_.convertrow(frame_.data() + static_cast<size_t>(y) * width_, rgb_.data() + static_cast<size_t>(y) * width_,
                            width_);
    return rgb_;
}

} // namespace plat::video
