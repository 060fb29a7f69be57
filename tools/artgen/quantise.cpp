// Median-cut palette fitting with k-means refinement, and ordered-dither mapping through a colour cache.
#include "quantise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace art {
namespace {

// Turns drawn pictures into 256-colour index images in two stages. First histogram::add gathers
// weighted colour counts from cairo surfaces and fit_palette splits those counts into boxes, then
// lets the box means settle as palette entries; later quantise looks up a palette entry for the
// pixels of one picture. Counts pile up in the histogram from call to call, so pictures that share
// a palette have to be added before fit_palette runs. Both stages measure colour difference with
// the weights below, so fitting and mapping agree on what is near.
constexpr double wr = 3, wg = 4, wb = 2;  // the eye is most sensitive to green, least to blue

// The squared distance is enough because results are merely compared. A difference of 10 costs 400
// in green but 200 in blue.
double distance(double r1, double g1, double b1, double r2, double g2, double b2) {
    return wr * (r1 - r2) * (r1 - r2) + wg * (g1 - g2) * (g1 - g2) + wb * (b1 - b2) * (b1 - b2);
}

struct rgba {
    int r, g, b, a;
};

// Cairo stores channels already multiplied by alpha, so this divides them back with rounding. A
// stored 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 returns early to avoid a
// division by zero.
rgba unpremultiply(uint32_t v) {
    int a = static_cast<int>(v >> 24);
    if (a == 0)
        return {0, 0, 0, 0};
    auto ch = [&](int shift) { return std::min(255, (static_cast<int>((v >> shift) & 0xFF) * 255 + a / 2) / a); };
    return {ch(16), ch(8), ch(0), a};
}

// A group of histogram bins, held as indices, that will end up as one palette entry.
struct box {
    std::vector<int> bins;
    double score = 0;  // weighted variance: the box with the most is cut next
    int axis = 0;
};

// Adds up the weighted squared deviation per channel as q - s * s / w. Two bins of weight 1 with
// reds 10 and 30 give 1000 - 1600 / 2 = 200, times 3 for red. The axis is the channel with the
// largest share. Listed bins must have weight above zero, since their means divide by it.
void measure(box& b, const std::vector<histogram::bin>& h) {
    double w = 0, s[3] = {0, 0, 0}, q[3] = {0, 0, 0};
    for (int i : b.bins) {
        const auto& x = h[i];
        double m[3] = {x.r / x.weight, x.g / x.weight, x.b / x.weight};
        w += x.weight;
        for (int c = 0; c < 3; ++c) {
            s[c] += m[c] * x.weight;
            q[c] += m[c] * m[c] * x.weight;
        }
    }
    const double wc[3] = {wr, wg, wb};
    b.score = 0;
    double best = -1;
    for (int c = 0; c < 3; ++c) {
        double var = w > 0 ? (q[c] - s[c] * s[c] / w) * wc[c] : 0;
        b.score += var;
        if (var > best) {
            best = var;
            b.axis = c;
        }
    }
    // A single bin cannot be cut, and rounding could leave it a tiny positive score, so it is
    // forced out of the running.
    if (b.bins.size() < 2)
        b.score = 0;
}

double channel(const histogram::bin& x, int axis) {
    return (axis == 0 ? x.r : axis == 1 ? x.g : x.b) / x.weight;
}

} // namespace

histogram::histogram() : bins_(32768) {}

void histogram::add(const canvas& c, double weight) {
    // Pending drawing has to reach the pixel memory before it is read directly.
    cairo_surface_flush(c.surface());
    const unsigned char* data = cairo_image_surface_get_data(c.surface());
    const int stride = cairo_image_surface_get_stride(c.surface());
    for (int y = 0; y < c.height(); ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < c.width(); ++x) {
            rgba p = unpremultiply(row[x]);
            if (p.a < 128)
                continue;
            // Five bits per channel form the index: (200, 100, 50) becomes 25, 12, 6 and so 25 *
            // 1024 + 12 * 32 + 6 = 25990.
            bin& b = bins_[(p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3)];
            b.weight += weight;
            b.r += p.r * weight;
            b.g += p.g * weight;
            b.b += p.b * weight;
        }
    }
}

// `fixed` should begin with the colour key, because entry 0 attracts no bins below. An empty
// histogram yields the fixed entries followed by black.
writers::pcxpalette fit_palette(const histogram& hist, const std::vector<rgb8>& fixed) {
    const auto& h = hist.bins();
    const int wanted = 256 - static_cast<int>(fixed.size());
    std::vector<box> boxes(1);
    for (int i = 0; i < static_cast<int>(h.size()); ++i)
        if (h[i].weight > 0)
            boxes[0].bins.push_back(i);
    measure(boxes[0], h);
    while (static_cast<int>(boxes.size()) < wanted) {
        auto it = std::max_element(boxes.begin(), boxes.end(),
                                   [](const box& a, const box& b) { return a.score < b.score; });
        if (it->score <= 0)
            break;
        box& b = *it;
        const int axis = b.axis;
        // Equal channel values fall back to the bin index, which keeps the order, and so the
        // palette, repeatable.
        std::stable_sort(b.bins.begin(), b.bins.end(), [&](int x, int y) {
            double cx = channel(h[x], axis), cy = channel(h[y], axis);
            return cx < cy || (cx == cy && x < y);
        });
        double total = 0;
        for (int i : b.bins)
            total += h[i].weight;
        double run = 0;
        size_t cut = 1;
        // Cuts where the running weight reaches half, leaving at least one bin on both sides.
        // Weights 1, 1, 6, 2 total 10; the run reaches 8 at the third bin, so the cut is 3 and 1.
        for (size_t k = 0; k + 1 < b.bins.size(); ++k) {
            run += h[b.bins[k]].weight;
            cut = k + 1;
            if (run >= total / 2)
                break;
        }
        box upper;
        upper.bins.assign(b.bins.begin() + static_cast<ptrdiff_t>(cut), b.bins.end());
        b.bins.resize(cut);
        // Both halves are measured before push_back, which may move the boxes in memory and leave
        // `b` dangling.
        measure(b, h);
        measure(upper, h);
        boxes.push_back(std::move(upper));
    }

    // Centres: the fixed entries stay put, the fitted ones move to the mean of the bins nearest them.
    struct centre {
        double r, g, b;
        bool fixed;
    };
    std::vector<centre> centres;
    for (const rgb8& f : fixed)
        centres.push_back({double(f[0]), double(f[1]), double(f[2]), true});
    for (const box& b : boxes) {
        double w = 0, r = 0, g = 0, bl = 0;
        for (int i : b.bins) {
            w += h[i].weight;
            r += h[i].r;
            g += h[i].g;
            bl += h[i].b;
        }
        if (w > 0)
            centres.push_back({r / w, g / w, bl / w, false});
    }
    std::vector<int> used;
    for (int i = 0; i < static_cast<int>(h.size()); ++i)
        if (h[i].weight > 0)
            used.push_back(i);
    // Fixed entries also collect bins here, so fitted ones are not drawn to colours already
    // covered. A centre that collects nothing keeps its place.
    for (int round = 0; round < 4; ++round) {
        std::vector<histogram::bin> acc(centres.size());
        for (int i : used) {
            const auto& x = h[i];
            double r = x.r / x.weight, g = x.g / x.weight, b = x.b / x.weight;
            size_t best = 0;
            double bestd = std::numeric_limits<double>::max();
            for (size_t c = 1; c < centres.size(); ++c) {  // entry 0 is the colour key: never a target
                double d = distance(r, g, b, centres[c].r, centres[c].g, centres[c].b);
                if (d < bestd) {
                    bestd = d;
                    best = c;
                }
            }
            acc[best].weight += x.weight;
            acc[best].r += x.r;
            acc[best].g += x.g;
            acc[best].b += x.b;
        }
        for (size_t c = 0; c < centres.size(); ++c)
            if (!centres[c].fixed && acc[c].weight > 0)
                centres[c] = {acc[c].r / acc[c].weight, acc[c].g / acc[c].weight, acc[c].b / acc[c].weight, false};
    }

    writers::pcxpalette pal{};
    for (size_t c = 0; c < centres.size() && c < 256; ++c) {
        pal[c * 3] = static_cast<uint8_t>(std::lround(std::clamp(centres[c].r, 0.0, 255.0)));
        pal[c * 3 + 1] = static_cast<uint8_t>(std::lround(std::clamp(centres[c].g, 0.0, 255.0)));
        pal[c * 3 + 2] = static_cast<uint8_t>(std::lround(std::clamp(centres[c].b, 0.0, 255.0)));
    }
    return pal;
}

// `first` must lie in 0..255, or the search has no valid entry to pick.
std::vector<uint8_t> quantise(const canvas& c, const writers::pcxpalette& pal, bool keyed, double dither,
                              int first) {
    static constexpr int bayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
    // Nearest entry for every colour at 6 bits per channel, filled in as colours turn up.
    std::vector<int16_t> cache(1 << 18, -1);
    auto nearest = [&](int r, int g, int b) {
        int key = (r >> 2) << 12 | (g >> 2) << 6 | (b >> 2);
        int16_t& slot = cache[key];
        if (slot < 0) {
            // Searching from the middle of the 4-step cell makes the cached answer independent of
            // which pixel arrived first: red 201 is looked up as 201.5.
            double cr = (r & ~3) + 1.5, cg = (g & ~3) + 1.5, cb = (b & ~3) + 1.5;
            double bestd = std::numeric_limits<double>::max();
            for (int i = first; i < 256; ++i) {
                double d = distance(cr, cg, cb, pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]);
                if (d < bestd) {
                    bestd = d;
                    slot = static_cast<int16_t>(i);
                }
            }
        }
        return static_cast<uint8_t>(slot);
    };
    cairo_surface_flush(c.surface());
    const unsigned char* data = cairo_image_surface_get_data(c.surface());
    const int stride = cairo_image_surface_get_stride(c.surface());
    std::vector<uint8_t> out(static_cast<size_t>(c.width()) * c.height(), 0);
    for (int y = 0; y < c.height(); ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < c.width(); ++x) {
            rgba p = unpremultiply(row[x]);
            // The output starts as zeros, so skipping a pixel leaves it at the key index. Pixels
            // of half alpha or more keep their full colour, giving a hard edge.
            if (keyed && p.a < 128)
                continue;
            if (!keyed && p.a < 255) {  // opaque pictures show whatever is not drawn as black
                p.r = p.r * p.a / 255;
                p.g = p.g * p.a / 255;
                p.b = p.b * p.a / 255;
            }
            // Maps the matrix to offsets centred on zero: at strength 16, cell 0 gives -8 and cell
            // 63 gives 8. The channels share one offset, so dithering shifts brightness rather
            // than hue.
            int d = static_cast<int>(std::lround((bayer[y & 7][x & 7] + 0.5) / 64.0 * dither - dither / 2));
            out[static_cast<size_t>(y) * c.width() + x] =
                nearest(std::clamp(p.r + d, 0, 255), std::clamp(p.g + d, 0, 255), std::clamp(p.b + d, 0, 255));
        }
    }
    return out;
}

} // namespace art
