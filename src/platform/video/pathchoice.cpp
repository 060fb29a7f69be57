// Choosing the presentation path by the renderer's name and by what its presents cost.
#include "platform/video/pathchoice.h"

#include <algorithm>
#include <cctype>

#include "platform/video/frameclock.h"
#include "platform/video/videotesting.h"

namespace plat::video {

namespace {

// Timing a path: this many presents, the first not counted (it may build textures or shaders).
constexpr int32_t probepresents = 6;
// Presents left alone before timing: right after set-up the window is still going full screen and
// the game is loading; after a change of output size the window manager is still at work.
constexpr int32_t warmupatopen = 40;
constexpr int32_t warmupafterresize = 10;
// A path whose presents take longer than half a slot leaves too little for the game and the rest.
constexpr uint64_t presentbudgetus = slotus / 2;
// While the game runs on the timer, the path's presents are judged in runs of this many.
constexpr size_t watchpresents = 60;
// The window surface replaces GL only when clearly cheaper (to 7/10 of its cost or less).
constexpr uint64_t surfacegainnum = 7, surfacegainden = 10;

uint64_t median(std::vector<uint64_t> costs) {
    std::nth_element(costs.begin(), costs.begin() + static_cast<std::ptrdiff_t>(costs.size() / 2), costs.end());
    return costs[costs.size() / 2];
}

} // namespace

bool softwaregl(const std::string& glrenderer) {
    std::string name = glrenderer;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(cpu) != std::string::npos)
            return true;
    return false;
}

void PathChooser::stop() {
    stopped_ = true;
    trial_ = Trial::none;
    warmup_ = probeleft_ = 0;
}

void PathChooser::restart() {
    stopped_ = false;
    trial_ = Trial::none;
    warmup_ = probeleft_ = 0;
    probedw_ = probedh_ = 0;
}

void PathChooser::startprobe(int32_t warmup) {
    trial_ = Trial::base;
    surfacelost_ = false;
    warmup_ = warmup;
    probeleft_ = 0;
    if (paths_.currentpath() != PresentPath::plain)
        paths_.usepath(PresentPath::plain);
}

void PathChooser::timepath(Trial trial) {
    trial_ = trial;
    probeleft_ = probepresents;
    probecosts_.clear();
    paths_.timing(true);
}

void PathChooser::beforepresent(int32_t outw, int32_t outh, bool busy) {
    if (stopped_)
        return;
    if (outw != probedw_ || outh != probedh_) {  // a new output size: time the paths again
        startprobe(probedw_ == 0 ? warmupatopen : warmupafterresize);
        probedw_ = outw;
        probedh_ = outh;
    }
    // Background work (the soundfont loading at start-up) would be counted as the path's cost.
    if (warmup_ == 1 && busy)
        return;
    if (warmup_ > 0 && --warmup_ == 0)
        timepath(trial_);
}

void PathChooser::afterpresent(uint64_t cost, bool onvblank) {
    if (stopped_)
        return;
    if (probeleft_ > 0) {
        probecosts_.push_back(cost);
        if (--probeleft_ == 0)
            decide();
    } else if (trial_ == Trial::none && !onvblank) {
        watch(cost);
    }
}

void PathChooser::trysurface(uint64_t basecost) {
    basecost_ = basecost;
    if (paths_.usepath(PresentPath::surface))
        timepath(Trial::surface);
}

void PathChooser::decide() {
    const uint64_t cost = median(std::vector<uint64_t>(probecosts_.begin() + 1, probecosts_.end()));
    watchcosts_.clear();
    const Trial trial = trial_;
    trial_ = Trial::none;
    switch (trial) {
    case Trial::base:
        if (cost <= presentbudgetus) {
            if (paths_.cansmooth() && paths_.usepath(PresentPath::smooth)) {
                timepath(Trial::smooth);
                return;
            }
        } else {
            trysurface(cost);
            if (trial_ != Trial::none)
                return;
        }
        break;
    case Trial::smooth:
        if (cost > presentbudgetus)
            paths_.usepath(PresentPath::plain);
        break;
    case Trial::surface:
        if (cost * surfacegainden > basecost_ * surfacegainnum && paths_.usepath(PresentPath::plain))
            surfacelost_ = true;
        break;
    case Trial::none:
        break;
    }
    paths_.timing(false);
}

void PathChooser::watch(uint64_t cost) {
    if (paths_.currentpath() == PresentPath::surface)
        return;  // nothing cheaper to step down to
    watchcosts_.push_back(cost);
    if (watchcosts_.size() < watchpresents)
        return;
    const uint64_t typical = median(watchcosts_);
    watchcosts_.clear();
    if (typical <= presentbudgetus)
        return;
    if (paths_.currentpath() == PresentPath::smooth) {
        paths_.usepath(PresentPath::plain);
        return;
    }
    if (!surfacelost_)
        trysurface(typical);
}

} // namespace plat::video
