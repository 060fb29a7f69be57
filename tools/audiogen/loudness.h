// Loudness meter after ITU-R BS.1770: K-weighting, windowed loudness in LUFS and gated integrated loudness.
#pragma once

#include <cstddef>
#include <vector>

namespace audiogen::loudness {

// Sum over the channels of the K-weighted squared samples, one value per sample frame. Each channel
// is a list of samples in full-scale units (1.0 = full scale) at `rate`.
std::vector<double> weightedpower(const std::vector<std::vector<double>>& channels, int rate);

// Loudness in LUFS of a mean weighted power (one frame's sum over channels); -120 for silence.
double lufs(double meanpower);

// Running sums of a power series, so that the mean over any window costs two look-ups.
class powerwindows {
public:
    powerwindows(const std::vector<double>& power, int rate);
    // Mean power over frames [from, from + length), the part outside the series counting as silence.
    double mean(long from, long length) const;
    // Loudness of the window of `seconds` starting at second `at`.
    double at(double at, double seconds) const;
    // Loudness over time: windows of `seconds`, one every `hop` seconds, the first starting at 0.
    std::vector<double> curve(double seconds, double hop) const;
    // The loudest window of `seconds` (searched in 10 ms steps), and where it starts (seconds).
    double loudest(double seconds, double* start = nullptr) const;
    // Gated integrated loudness: 400 ms blocks overlapping by 75 %, an absolute gate at -70 LUFS and
    // a relative gate 10 LU under the loudness of the blocks that passed the first. -120 if none pass.
    double integrated() const;
    // Same over the frames [from, to) only.
    double integrated(long from, long to) const;
    double seconds() const { return static_cast<double>(frames()) / rate_; }
    long frames() const { return static_cast<long>(sums_.size()) - 1; }
    int rate() const { return rate_; }

private:
    std::vector<double> sums_;  // sums_[i] = power of frames [0, i)
    int rate_;
};

} // namespace audiogen::loudness
