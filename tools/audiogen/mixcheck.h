// Measures of the game's mix: effect loudness, how far effects stand out over the music, how often
// an effect meets the music above full scale, and the music's dip at its restart.
#pragma once

#include <cstdint>
#include <vector>

#include "audiogen/effects.h"
#include "audiogen/loudness.h"
#include "audiogen/render.h"

namespace audiogen::mixcheck {

inline constexpr double window = 0.3;     // seconds over which an effect's loudness is taken
inline constexpr double startstep = 0.05; // seconds between the starting points tried over a loop

// The pan the game gives an effect made at screen x: its own `panof` on its 640-pixel-wide screen.
int32_t panat(int32_t x);

// Where an effect is judged in play: the rider's x from 100 to 300 in steps of 50 (a squashed
// obstacle sounds from its own x + 50, and the rider lands on it), or centred for a menu effect.
struct position {
    int32_t x;    // screen x of the sound's source (320: centred)
    int32_t pan;
};
std::vector<position> positions(heardfrom from);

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
// The same against the music's weighted power measured once.
spread leads(const loudness::powerwindows& music, double loopseconds, const stereo& effect);

// Loudness of a sound over its whole length (the mean K-weighted power of all its frames), in LUFS.
double wholeloudness(const stereo& s);

// An effect started every `startstep` over one loop of the music: its loudness over its whole
// length minus the music's over the same span. This is what a player hears of an effect's tail as
// well as of its attack.
spread wholeleads(const stereo& music, double loopseconds, const stereo& effect);
spread wholeleads(const loudness::powerwindows& music, double loopseconds, const stereo& effect);

// The same starting points, with the music and the effect added as the device's mix adds them,
// before its limiter (the music as captured is the raw music as long as it stays under the
// limiter's ceiling on its own, which `musicunlimited` tells).
struct overload {
    double clipshare = 0;   // share of starting points at which the sum passes full scale
    double limitshare = 0;  // share at which it passes the limiter's ceiling: the limiter acts
    double overdb = 0;      // how far the highest sum passes full scale, in dB (negative: headroom)
};
overload overloads(const stereo& music, double loopseconds, const stereo& effect);
// Whether music captured from the device stayed under the limiter's ceiling, so that the limiter
// never acted on it and the capture is the music as it was before the limiter.
bool musicunlimited(const stereo& music);

// How far the music's short-term loudness (3 s) falls under its integrated loudness anywhere from
// 3 s before its restart to 9 s after it. The sound must hold at least the loop and 12 s more.
double restartdip(const stereo& music, double loopseconds);

// How far the music's momentary loudness (400 ms windows, centred within 0.3 s of `at`) falls under
// its loudness over the 4 s around `at`, in LU: the hole a listener hears at that moment.
double dipat(const stereo& music, double at);

// The dip at the loop's restart beside the dips at the tune's ordinary bar lines (the median over
// every other bar line of the first loop), so that a restart can be told from any other bar line.
struct seam {
    double restart = 0, barline = 0;
};
seam seamdip(const stereo& music, double loopseconds, double barseconds);

// Peak magnitude of a sound, in dBFS.
double peakdb(const stereo& s);

} // namespace audiogen::mixcheck
