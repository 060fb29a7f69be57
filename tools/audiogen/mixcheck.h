// Measures of the game's mix: effect loudness, how far effects stand out over the music, how often
// an effect meets the music above full scale, and the music's dip at its restart.
#pragma once

#include <vector>

#include "audiogen/render.h"

namespace audiogen::mixcheck {

inline constexpr double window = 0.3;     // seconds over which an effect's loudness is taken
inline constexpr double startstep = 0.05; // seconds between the starting points tried over a loop

// Weighted power per frame of a stereo sound (both channels summed).
std::vector<double> power(const stereo& s);

// The loudest `window` of an effect as it sounds centred, in LUFS, and where it starts (seconds).
double effectloudness(const stereo& effect, double* at = nullptr);

// An effect started every `startstep` over one loop of the music: its loudest `window` minus the
// music's loudness over the same moment.
struct spread {
    double worst = 0, low = 0, median = 0, high = 0, best = 0;  // lowest, 10th, 50th, 90th percentile, highest, in dB
};
spread leads(const stereo& music, double loopseconds, const stereo& effect);

// The same starting points, with the music and the effect simply added.
struct overload {
    double clipshare = 0;   // share of starting points at which the sum passes full scale
    double overdb = 0;      // how far the highest sum passes full scale, in dB (negative: headroom)
};
overload overloads(const stereo& music, double loopseconds, const stereo& effect);

// How far the music's short-term loudness (3 s) falls under its integrated loudness anywhere from
// 3 s before its restart to 9 s after it. The sound must hold at least the loop and 12 s more.
double restartdip(const stereo& music, double loopseconds);

// Peak magnitude of a sound, in dBFS.
double peakdb(const stereo& s);

} // namespace audiogen::mixcheck
