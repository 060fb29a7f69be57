// Small sound-synthesis toolkit for the effect generator: oscillators, noise, envelopes, filters, output.
#pragma once

#include <cstdint>
#include <vector>

namespace audiogen {

inline constexpr int samplerate = 22050;
inline constexpr double pi = 3.14159265358979323846;

// A mono signal in floating point, one value per sample at `samplerate`.
using signal = std::vector<double>;

// Number of samples in `seconds` (rounded to the nearest sample).
int samplesof(double seconds);

// Deterministic white noise (xorshift32) so every build makes the same bytes.
class noisesource {
public:
    explicit noisesource(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    double next();  // uniform in [-1, 1)
private:
    uint32_t state;
};

// Phase accumulator: feed it a frequency per sample, read the phase in cycles [0, 1).
class phasor {
public:
    double step(double hz);
    double phase = 0;
};

// RBJ biquad; coefficients can be changed every sample for sweeps.
class biquad {
public:
    void lowpass(double hz, double q);
    void highpass(double hz, double q);
    void bandpass(double hz, double q);  // 0 dB peak gain
    // Any other response, from coefficients already derived (a0 divides the rest).
    void set(double b0, double b1, double b2, double a0, double a1, double a2);
    double run(double x);
private:
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Exponential decay from 1 to 1/1000 (-60 dB) over `t60` seconds, evaluated at time `t`.
double decay(double t, double t60);

// Linear interpolation between breakpoints (time, value); held flat before the first and after the last.
double ramp(double t, const std::vector<std::pair<double, double>>& points);

// Magnitude of a two-pole resonance at `centre` with bandwidth `width` (both Hz), 1 at the centre.
double resonance(double hz, double centre, double width);

// Soft saturation that keeps small signals linear.
double saturate(double x, double drive);

// Raised-cosine fades over the first `in` and last `out` seconds of the signal.
void fadeedges(signal& s, double in, double out);

// Scales the signal so that its peak sits at `peakdb` dBFS and converts it to little-endian 16-bit PCM.
std::vector<uint8_t> topcm16(const signal& s, double peakdb);

// Peak limiter: a gain that never lets a sample pass `ceiling` (linear), reached over a 2 ms look-ahead
// and released over about 50 ms, so peaks are pressed down without cutting edges into the wave.
void limit(signal& s, double ceiling);

// Loudness of a mono effect as it sounds played centred on both channels: the loudest 300 ms,
// K-weighted, in LUFS.
double centredloudness(const signal& s);

// Scales the signal to `target` LUFS (as `centredloudness` measures it) under a limiter at `ceilingdb`
// dBFS, and converts it to little-endian 16-bit PCM.
std::vector<uint8_t> loudpcm16(signal s, double target, double ceilingdb);

} // namespace audiogen
