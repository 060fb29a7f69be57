// Which path presents the frames. A GL that draws on the CPU is known by its name and left for the
// window surface at once; any other renderer is judged by what its presents cost: after start-up has
// settled, and after the output changes size, presents are timed with vsync off. The plain GL path is
// the base: within budget, the smooth one is tried on top of it and kept if it fits too; over budget,
// the window surface is tried and kept only if clearly cheaper. While the timer paces, a path that
// keeps costing more than the budget steps down the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/videotesting.h"

namespace plat::video {

// A GL implementation that renders on the CPU, by its GL_RENDERER string (Mesa's llvmpipe, softpipe
// and swrast).
bool softwaregl(const std::string& glrenderer);

// What the chooser asks of whoever owns the presenters.
class PathSwitch {
public:
    virtual ~PathSwitch() = default;
    virtual PresentPath currentpath() const = 0;
    // Presents from now on go by this path; false when it cannot be had (the current one stays).
    virtual bool usepath(PresentPath path) = 0;
    virtual bool cansmooth() const = 0;
    // Timing presents, with vsync off (true); or done, with vsync as the player wants it (false).
    virtual void timing(bool on) = 0;
};

class PathChooser {
public:
    explicit PathChooser(PathSwitch& paths) : paths_(paths) {}
    // Nothing to time from now on (a renderer known to draw on the CPU, a forced path).
    void stop();
    // Times the paths again once the output's size is known (start-up, a path no longer forced).
    void restart();
    bool trying() const { return trial_ != Trial::none; }

    // Before each present: the output's size, and whether background work still competes for the
    // CPU (timing waits for it to end).
    void beforepresent(int32_t outw, int32_t outh, bool busy);
    // After each present: what it cost (its time, or the process's CPU time when that is more), and
    // whether it waited for a vertical blank (such presents are not judged).
    void afterpresent(uint64_t cost, bool onvblank);

private:
    enum class Trial { none, base, smooth, surface };
    void startprobe(int32_t warmup);
    void timepath(Trial trial);
    void decide();
    void watch(uint64_t cost);
    void trysurface(uint64_t basecost);

    PathSwitch& paths_;
    bool stopped_ = false;
    Trial trial_ = Trial::none;  // the path being timed
    int32_t warmup_ = 0;         // presents to go before timing starts
    int32_t probeleft_ = 0;      // timed presents to go
    std::vector<uint64_t> probecosts_;
    uint64_t basecost_ = 0;     // the plain GL path's, when the surface is tried
    bool surfacelost_ = false;  // the surface was tried at this output size and was not cheaper
    std::vector<uint64_t> watchcosts_;  // presents since the path was chosen
    int32_t probedw_ = 0, probedh_ = 0;
};

} // namespace plat::video
