// Sound-synthesis toolkit: oscillators, noise, envelopes, filters and the conversion to PCM.
#include "audiogen/synth.h"

#include <algorithm>
#include <cmath>

#include "audiogen/loudness.h"

namespace audiogen {

int samplesof(double seconds) {
    return static_cast<int>(std::lround(seconds * samplerate));
}

// The xorshift steps map a non-zero state to another non-zero state, which is why the constructor
// replaces a zero seed: zero would repeat forever. Dividing by 2^31 and subtracting 1 centres the
// 32-bit value on zero.
double noisesource::next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
}

double phasor::step(double hz) {
    phase += hz / samplerate;
    // Subtracting the floor, rather than 1, also wraps steps of more than a cycle and negative
    // frequencies. The phase is returned after advancing, so the first value is hz / samplerate,
    // not 0.
    phase -= std::floor(phase);
    return phase;
}

// Dividing by a0 here spares `run` the division for every sample. The past inputs and outputs are
// left alone, so a sweep can change the response without restarting the filter.
void biquad::set(double nb0, double nb1, double nb2, double a0, double na1, double na2) {
    b0 = nb0 / a0;
    b1 = nb1 / a0;
    b2 = nb2 / a0;
    a1 = na1 / a0;
    a2 = na2 / a0;
}

namespace {

// Keeps a filter frequency safely inside (0, Nyquist).
double clampfreq(double hz) {
    return std::clamp(hz, 10.0, samplerate * 0.45);
}

} // namespace

void biquad::lowpass(double hz, double q) {
    double w = 2 * pi * clampfreq(hz) / samplerate;
    double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void biquad::highpass(double hz, double q) {
    double w = 2 * pi * clampfreq(hz) / samplerate;
    double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void biquad::bandpass(double hz, double q) {
    double w = 2 * pi * clampfreq(hz) / samplerate;
    double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

double biquad::run(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older values must be shifted first; storing x or y before this would overwrite the
    // history that the next call needs.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

double decay(double t, double t60) {
    // The constant is ln 1000, so t = t60 gives 0.001 and half of that time about 0.032. Times
    // before the start return full level.
    return t < 0 ? 1.0 : std::exp(-6.907755 * t / t60);
}

// The points must be in ascending time. Two points at the same time make a jump: the first one's
// value holds at that instant and the second one's applies just after.
double ramp(double t, const std::vector<std::pair<double, double>>& points) {
    if (points.empty())
        return 0;
    if (t <= points.front().first)
        return points.front().second;
    for (size_t i = 1; i < points.size(); ++i) {
        const auto& [t1, v1] = points[i];
        if (t <= t1) {
            const auto& [t0, v0] = points[i - 1];
            return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
        }
    }
    return points.back().second;
}

double resonance(double hz, double centre, double width) {
    // Response of a second-order resonator, normalised to 1 at its centre.
    double r = hz / centre;
    double damping = width / centre;
    double den = std::sqrt((1 - r * r) * (1 - r * r) + damping * damping * r * r);
    // At the centre r is 1 and the root reduces to `damping`, so the quotient is 1. The floor
    // avoids dividing by zero when the width is 0.
    return damping / std::max(den, 1e-9);
}

// Dividing by tanh(drive) maps an input of 1 to exactly 1 at any drive, so more drive raises the
// quieter parts but not the peak. `drive` must not be zero.
double saturate(double x, double drive) {
    return std::tanh(x * drive) / std::tanh(drive);
}

void fadeedges(signal& s, double in, double out) {
    size_t n = s.size();
    // Both fades are cut to the signal's length, so short and empty signals stay within bounds.
    // Where the two overlap, their gains multiply.
    size_t fin = std::min(n, static_cast<size_t>(samplesof(in)));
    size_t fout = std::min(n, static_cast<size_t>(samplesof(out)));
    for (size_t i = 0; i < fin; ++i)
        s[i] *= 0.5 - 0.5 * std::cos(pi * static_cast<double>(i) / static_cast<double>(fin));
    for (size_t i = 0; i < fout; ++i)
        s[n - 1 - i] *= 0.5 - 0.5 * std::cos(pi * static_cast<double>(i) / static_cast<double>(fout));
}

std::vector<uint8_t> topcm16(const signal& s, double peakdb) {
    double peak = 0;
    for (double v : s)
        peak = std::max(peak, std::abs(v));
    // A silent signal gets gain 0, which avoids dividing by a zero peak.
    double gain = peak > 0 ? 32767.0 * std::pow(10.0, peakdb / 20.0) / peak : 0.0;
    std::vector<uint8_t> out;
    out.reserve(s.size() * 2);
    for (double v : s) {
        long q = std::lround(v * gain);
        auto sample = static_cast<int16_t>(std::clamp(q, -32768L, 32767L));
        auto bits = static_cast<uint16_t>(sample);
        out.push_back(static_cast<uint8_t>(bits & 0xFF));
        out.push_back(static_cast<uint8_t>(bits >> 8));
    }
    return out;
}

void limit(signal& s, double ceiling) {
    const size_t ahead = static_cast<size_t>(samplesof(0.002));
    const double release = 1 - std::exp(-1.0 / (0.05 * samplerate));
    const size_t n = s.size();
    // The gain each sample needs, held over the look-ahead, released slowly, then smoothed over the
    // look-ahead: every gain in the smoothing window of a sample is at most what that sample needs.
    std::vector<double> held(n + ahead, 1.0);
    for (size_t i = 0; i < n; ++i) {
        const double need = std::abs(s[i]) > ceiling ? ceiling / std::abs(s[i]) : 1.0;
        // A peak of 1.0 under a ceiling of 0.5 needs gain 0.5, and this holds it for 44 slots from
        // the peak on. The extra slots past the end give the last samples a full window too.
        for (size_t j = i; j < i + ahead; ++j)
            held[j] = std::min(held[j], need);
    }
    std::vector<double> env(n + ahead, 1.0);
    double e = 1.0;
    for (size_t i = 0; i < n + ahead; ++i) {
        // Drops at once but recovers by a small fraction of the gap each sample, so it never rises
        // above `held`; the ceiling depends on that.
        e = held[i] < e ? held[i] : e + (held[i] - e) * release;
        env[i] = e;
    }
    for (size_t i = 0; i < n; ++i) {
        double sum = 0;
        // The window looks forward, so the average starts to fall up to 43 samples before a peak,
        // and at the peak every value in it is low enough.
        for (size_t j = i; j < i + ahead; ++j)
            sum += env[j];
        s[i] *= std::min(1.0, sum / static_cast<double>(ahead));
    }
}

double centredloudness(const signal& s) {
    return loudness::powerwindows(loudness::weightedpower({s, s}, samplerate), samplerate).loudest(0.3);
}

std::vector<uint8_t> loudpcm16(signal s, double target, double ceilingdb) {
    const double ceiling = std::pow(10.0, ceilingdb / 20.0);
    // Limiting takes some loudness away, so the gain is found by a few rounds of measuring.
    double gain = std::pow(10.0, (target - centredloudness(s)) / 20.0);
    signal out;
    // Each round starts again from the untouched signal, so limiting is not applied on top of
    // limiting. If the target is not met within eight rounds, the last result is used.
    for (int round = 0; round < 8; ++round) {
        out = s;
        for (double& v : out)
            v *= gain;
        limit(out, ceiling);
        const double miss = target - centredloudness(out);
        if (std::abs(miss) < 0.05)
            break;
        // Corrects by the remaining error in decibels: a result 1 dB too quiet multiplies the gain
        // by about 1.122.
        gain *= std::pow(10.0, miss / 20.0);
    }
    std::vector<uint8_t> pcm;
    pcm.reserve(out.size() * 2);
    for (double v : out) {
        // The scale is fixed, unlike the peak scaling in `topcm16`, because the level reached
        // above has to survive: 0.5 becomes 16384 whatever the signal's peak.
        const auto bits = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(std::lround(v * 32767.0), -32767L, 32767L)));
        pcm.push_back(static_cast<uint8_t>(bits & 0xFF));
        pcm.push_back(static_cast<uint8_t>(bits >> 8));
    }
    return pcm;
}

} // namespace audiogen
