// Loudness meter: the two-stage K-weighting filter for any sample rate and the windowed and gated measures.
#include "audiogen/loudness.h"

#include <algorithm>
#include <cmath>

#include "audiogen/synth.h"

namespace audiogen::loudness {
namespace {

// Turns channels of samples into loudness figures in two stages. weightedpower filters each
// channel and adds the squares into one power series; powerwindows then takes prefix sums of that
// series, and its window and gating methods read their means from them. Means are taken on linear
// power and converted by lufs only afterwards, because decibel values cannot be averaged directly.
// The rate given to both stages must be the same, or window lengths in seconds would be wrong.
constexpr double pi = 3.14159265358979323846;

// The high shelf (+4 dB above about 1.7 kHz, the head's effect) and the high pass (the RLB curve),
// derived from their analogue prototypes so that any sample rate gets the same response.
biquad shelf(int rate) {
    const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(pi * f0 / rate);
    const double vh = std::pow(10.0, gain / 20.0), vb = std::pow(vh, 0.4996667741545416);
    biquad f;
    f.set(vh + vb * k / q + k * k, 2 * (k * k - vh), vh - vb * k / q + k * k, 1 + k / q + k * k, 2 * (k * k - 1),
          1 - k / q + k * k);
    return f;
}

biquad highpass(int rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(pi * f0 / rate);
    biquad f;
    // The numerator stays 1, -2, 1 instead of being divided by 1 + k / q + k * k like the other
    // terms, so the passband gain is that factor, slightly above 1.
    f.set(1, -2, 1, 1, 2 * (k * k - 1) / (1 + k / q + k * k), (1 - k / q + k * k) / (1 + k / q + k * k));
    return f;
}

} // namespace

std::vector<double> weightedpower(const std::vector<std::vector<double>>& channels, int rate) {
    size_t frames = 0;
    for (const auto& c : channels)
        frames = std::max(frames, c.size());
    std::vector<double> power(frames, 0.0);
    for (const auto& c : channels) {
        // Fresh filters for each channel, so no state leaks from one into the next.
        biquad a = shelf(rate), b = highpass(rate);
        for (size_t i = 0; i < frames; ++i) {
            double z = b.run(a.run(i < c.size() ? c[i] : 0.0));
            power[i] += z * z;
        }
    }
    return power;
}

double lufs(double meanpower) {
    return meanpower > 1e-12 ? -0.691 + 10 * std::log10(meanpower) : -120.0;
}

powerwindows::powerwindows(const std::vector<double>& power, int rate) : sums_(power.size() + 1, 0.0), rate_(rate) {
    for (size_t i = 0; i < power.size(); ++i)
        sums_[i + 1] = sums_[i] + power[i];
}

double powerwindows::mean(long from, long length) const {
    if (length <= 0)
        return 0;
    const long last = frames();
    const long a = std::clamp(from, 0L, last), b = std::clamp(from + length, 0L, last);
    // Divides by the full length, not b - a: with 100 frames, from 80 and length 40, the power of
    // 20 frames is spread over 40.
    return (sums_[static_cast<size_t>(b)] - sums_[static_cast<size_t>(a)]) / static_cast<double>(length);
}

double powerwindows::at(double start, double seconds) const {
    return lufs(mean(std::lround(start * rate_), std::lround(seconds * rate_)));
}

std::vector<double> powerwindows::curve(double seconds, double hop) const {
    std::vector<double> out;
    for (double t = 0; t + seconds <= this->seconds() + 1e-9; t += hop)
        out.push_back(at(t, seconds));
    return out;
}

double powerwindows::loudest(double seconds, double* start) const {
    double best = -120, where = 0;
    // The t == 0 case measures a sound shorter than the window once, padded with silence; 1e-9
    // absorbs rounding in the repeated steps.
    for (double t = 0; t == 0 || t + seconds <= this->seconds() + 1e-9; t += 0.01) {
        double l = at(t, seconds);
        if (l > best) {
            best = l;
            where = t;
        }
    }
    if (start)
        *start = where;
    return best;
}

double powerwindows::integrated() const {
    return integrated(0, frames());
}

double powerwindows::integrated(long from, long to) const {
    const long block = std::lround(0.4 * rate_), hop = block / 4;
    std::vector<double> blocks;
    for (long at = from; at + block <= to; at += hop)
        blocks.push_back(mean(at, block));
    auto gatedmean = [&](double gate) {
        double sum = 0;
        size_t n = 0;
        for (double p : blocks)
            if (lufs(p) > gate) {
                sum += p;
                ++n;
            }
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    const double absolute = gatedmean(-70);
    // Zero means no block passed, including when the range is shorter than one block.
    if (absolute <= 0)
        return -120;
    return lufs(gatedmean(lufs(absolute) - 10));
}

} // namespace audiogen::loudness
