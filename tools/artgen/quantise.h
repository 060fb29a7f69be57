// Fitting 256-colour palettes to drawn pictures and mapping pictures onto them with ordered dithering.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "canvas.h"
#include "common/writers.h"

namespace art {

using rgb8 = std::array<uint8_t, 3>;

// Colour counts of pictures, in bins of 5 bits per channel that keep their exact mean colour.
class histogram {
public:
    histogram();
    // Counts every opaque pixel (alpha of at least half) of the canvas `weight` times.
    void add(const canvas& c, double weight);
    struct bin {
        double weight = 0, r = 0, g = 0, b = 0;  // weight and weighted channel sums
    };
    const std::vector<bin>& bins() const { return bins_; }

private:
    std::vector<bin> bins_;
};

// A palette whose first entries are `fixed` and whose other entries are fitted to the histogram by a
// median cut refined with a few rounds of k-means. Same input, same palette.
writers::pcxpalette fit_palette(const histogram& h, const std::vector<rgb8>& fixed);

// Maps a canvas onto palette entries `first`..255. Keyed pictures turn pixels of less than half
// alpha into index 0. `dither` is the strength of the 8×8 ordered dither in 8-bit steps (0 = none);
// its pattern repeats every 8 pixels, so pictures whose width is a multiple of 8 stay seamless.
std::vector<uint8_t> quantise(const canvas& c, const writers::pcxpalette& pal, bool keyed, double dither,
                              int first = 1);

} // namespace art
