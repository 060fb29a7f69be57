// Scaling of 8-bit frames into 32-bit output pixels, the palette lookup in the same pass. Even pixels:
// every frame pixel covers the same area, give or take one output pixel, and only the output pixels
// that straddle the edge between two frame pixels blend them, by how much of each they cover. Or
// nearest: each output pixel takes the frame pixel under its centre.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video/colours.h"

namespace plat::video {

// One output pixel along an axis: the frame pixel it starts in and the weight (0–256) of the next
// frame pixel in it, 0 where it lies inside one frame pixel.
struct Tap {
    int32_t src = 0;
    uint32_t weight = 0;
    friend bool operator==(const Tap&, const Tap&) = default;
};
// The taps of an axis of `from` frame pixels shown over `to` output pixels. Enlarging, each output
// pixel averages the frame over its own extent; shrinking (a window smaller than the frame), it takes
// the frame pixel at its centre.
std::vector<Tap> axistaps(int32_t from, int32_t to);
// The taps of a plain nearest-neighbour stretch: each output pixel takes the frame pixel under its
// centre, and nothing blends.
std::vector<Tap> nearesttaps(int32_t from, int32_t to);

// How output pixels take their colours from the frame: even pixels, or the nearest frame pixel.
enum class Sampling { even, nearest };

// Scales frames of one size into outputs of one size by either sampling, with the taps worked out
// once per setup.
class Scaler {
public:
    // A frame of framew × frameh shown as outw × outh output pixels.
    void setup(int32_t framew, int32_t frameh, int32_t outw, int32_t outh, Sampling sampling = Sampling::even);
    int32_t outwidth() const { return outw_; }
    int32_t outheight() const { return outh_; }
    // Scales the frame (rows `framepitch` bytes apart) looked up through `colours` into the output
    // rectangle whose top-left pixel is `out`, rows `outpitch` bytes apart.
    void scale(const uint8_t* frame, size_t framepitch, const ColourTable& colours, uint32_t* out, size_t outpitch);

private:
    const uint32_t* widerow(const uint8_t* frame, size_t framepitch, const ColourTable& colours, int32_t row);

    int32_t framew_ = 0, frameh_ = 0, outw_ = 0, outh_ = 0;
    Sampling sampling_ = Sampling::even;
    std::vector<Tap> rows_;
    // Across a row, per frame pixel: the first output pixel that shows it alone, the one that blends
    // it with the next (or the next one's first where none does), and the blend's weight.
    std::vector<uint16_t> start_, blendat_, weight_;
    std::vector<uint16_t> weights4_;  // each weight four times, once per channel
    int32_t longestrun_ = 0;
    bool anyblend_ = false;
    // Frame rows scaled across, the last two asked for (an output row blends at most two).
    std::vector<uint32_t> wide_[2];
    int32_t widesrc_[2] = {-1, -1};
};

} // namespace plat::video
