// The game's five sound effects: each one is a few oscillators, noise and filters under envelopes.
#include "audiogen/effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "common/writers.h"

namespace audiogen {
namespace {

// Fades long enough that the first and last few milliseconds rise from and fall to silence.
constexpr double fadein = 0.006;
constexpr double fadeout = 0.040;

struct formant {
    double centre;
    double width;
    double gain;
};

// One sample of a voiced sound: harmonics of the glottal phase, weighted by the vocal tract's
// formants. Summing only harmonics below the Nyquist limit keeps the voice free of aliasing.
double voiced(double phase, double f0, const std::array<formant, 3>& tract) {
    double sum = 0;
    for (int k = 1; k * f0 < samplerate * 0.45; ++k) {
        double hz = k * f0;
        double weight = 0;
        for (const formant& f : tract)
            weight += f.gain * resonance(hz, f.centre, f.width);
        sum += weight / k * std::sin(2 * pi * k * phase);  // glottal source falling 6 dB per octave
    }
    return sum;
}

std::array<formant, 3> blend(const std::array<formant, 3>& a, const std::array<formant, 3>& b, double x) {
    std::array<formant, 3> out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = {a[i].centre + (b[i].centre - a[i].centre) * x, a[i].width + (b[i].width - a[i].width) * x,
                  a[i].gain + (b[i].gain - a[i].gain) * x};
    return out;
}

// Vowels of a child's voice.
constexpr std::array<formant, 3> vowelee{{{420, 90, 1.0}, {2850, 180, 0.55}, {3650, 260, 0.35}}};
constexpr std::array<formant, 3> vowelah{{{950, 140, 1.0}, {1450, 170, 0.6}, {3100, 250, 0.25}}};
constexpr std::array<formant, 3> voweloo{{{400, 100, 1.0}, {900, 140, 0.45}, {2900, 250, 0.15}}};

} // namespace

signal boing() {
    // A twanging spring: FM tone whose pitch shoots up and wobbles with a slowing, fading vibrato,
    // settling on A4, a note at home in both tunes (the tonic of A minor, the fifth of D minor).
    // The spring rings on with little decay and stops soon after it has settled: a long fading
    // tail would sink under the music, and in play it is the whole sound that has to be heard.
    const double length = 0.66;
    const double settle = 440.0;
    const double climb = 1.7;  // octaves from the start up to the settling note
    signal s(samplesof(length));
    phasor carrier, wobble;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / samplerate;
        double rise = climb * (1 - std::exp(-t / 0.07));
        double vibdepth = 0.28 * std::exp(-t / 0.22);              // in octaves
        double vibrate = 15.0 - 7.0 * t;                             // the spring slows down
        double wob = std::sin(2 * pi * wobble.step(vibrate));
        double f = settle * std::pow(2.0, rise - climb + vibdepth * wob);
        double ph = carrier.step(f);
        double index = 1.3 + 2.1 * std::exp(-t / 0.2);             // bright twang mellowing, but ringing on
        double tone = std::sin(2 * pi * ph + index * std::sin(2 * pi * ph));
        double body = 0.35 * std::sin(4 * pi * ph);                 // octave partial for a hollow, springy body
        s[i] = (tone + body) * decay(t, 6.0);
    }
    fadeedges(s, fadein, 0.10);
    return s;
}

signal ouch() {
    // A body blow (falling sine thud), a crunchy noise crackle and a clear "ow" that falls in pitch.
    // The voice carries the sound: it is held near full strength for a third of a second, so it
    // still stands out over the music once the thud has gone.
    const double length = 0.62;
    signal s(samplesof(length));
    noisesource noise(0xB0B0u);
    biquad crunchfilter;
    crunchfilter.bandpass(1900, 1.1);
    phasor thud, glottis;
    double gate = 1;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / samplerate;
        double thudhz = 55 + 190 * std::exp(-t / 0.035);
        double bump = std::sin(2 * pi * thud.step(thudhz)) * decay(t, 0.22);
        // Crackle: noise chopped into random grains, which is what makes it crunch rather than hiss.
        if (i % 90 == 0)
            gate = noise.next() > -0.3 ? 1.0 : 0.15;
        double crunch = crunchfilter.run(noise.next()) * gate * decay(t, 0.12);
        double v = 0;
        double vt = t - 0.04;
        if (vt > 0) {
            double f0 = ramp(vt, {{0, 470}, {0.06, 560}, {0.45, 300}});
            f0 *= 1 + 0.025 * std::sin(2 * pi * 6.5 * vt);
            double ph = glottis.step(f0);
            double amp = ramp(vt, {{0, 0}, {0.025, 1}, {0.40, 0.9}, {0.56, 0}});
            v = voiced(ph, f0, blend(vowelah, voweloo, std::min(1.0, vt / 0.40))) * amp;
        }
        s[i] = 0.8 * bump + 1.4 * crunch + 0.9 * v;
    }
    fadeedges(s, fadein, fadeout);
    return s;
}

signal splat() {
    // Wet noise through a resonant low-pass whose cutoff dives and wobbles, over a soft thump,
    // with a few bubbly bloops falling in pitch. The squelch holds most of its strength to the end
    // and the low thump, which adds peaks rather than loudness, stays soft.
    const double length = 0.48;
    signal s(samplesof(length));
    noisesource noise(0x5A17u);
    biquad wet, wet2;
    phasor thump;
    constexpr std::array<double, 4> bloopat{0.03, 0.10, 0.17, 0.27};
    constexpr std::array<double, 4> bloophz{900, 650, 780, 520};
    std::array<phasor, 4> bloops{};
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / samplerate;
        double cutoff = 700 + 2400 * std::exp(-t / 0.12);
        cutoff *= 1 + 0.35 * std::sin(2 * pi * 19 * t) * std::exp(-t / 0.2);
        wet.lowpass(cutoff, 5.0);
        wet2.lowpass(cutoff * 1.1, 0.9);
        double squelch = wet2.run(wet.run(noise.next())) * ramp(t, {{0, 1}, {0.05, 0.85}, {0.32, 0.65}, {0.46, 0}});
        double low = std::sin(2 * pi * thump.step(48 + 110 * std::exp(-t / 0.04))) * decay(t, 0.2);
        double bub = 0;
        for (size_t b = 0; b < bloops.size(); ++b) {
            double bt = t - bloopat[b];
            if (bt < 0 || bt > 0.06)
                continue;
            double hz = bloophz[b] * std::exp(-bt / 0.025);
            double env = std::sin(pi * bt / 0.06);
            bub += std::sin(2 * pi * bloops[b].step(hz)) * env * env;
        }
        s[i] = 1.6 * squelch + 0.45 * low + 0.35 * bub;
    }
    // Raised this loud, the splat needs a slower start than the others not to click.
    fadeedges(s, 2 * fadein, fadeout);
    return s;
}

signal boom() {
    // A kick-drum boom: a sine diving from a punchy knock into a deep body, a short bright
    // attack and a low rumble, saturated for weight. A wooden knock between 150 and 300 Hz rides
    // on the first tenth of a second, so the boom is heard on small speakers that cannot play its body.
    // The body's last rumble is cut short: too low to be heard over the music, it only made the
    // sound longer.
    const double length = 0.55;
    signal s(samplesof(length));
    noisesource noise(0xB00Bu);
    biquad attack, rumble, knockband;
    attack.lowpass(3500, 0.7);
    rumble.lowpass(160, 0.8);
    knockband.bandpass(220, 2.0);
    phasor body, knock1, knock2;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / samplerate;
        double hz = 42 + 150 * std::exp(-t / 0.04);
        double b = std::sin(2 * pi * body.step(hz)) * decay(t, 0.75);
        double n = noise.next();
        double hit = attack.run(n) * decay(t, 0.035);
        double rum = rumble.run(n) * decay(t, 0.6);
        double knock = (std::sin(2 * pi * knock1.step(185 + 40 * std::exp(-t / 0.02))) +
                        0.6 * std::sin(2 * pi * knock2.step(262))) * decay(t, 0.16) +
                       2.5 * knockband.run(n) * decay(t, 0.08);
        knock *= ramp(t, {{0, 0}, {0.010, 1}});  // struck, not clicked on
        s[i] = saturate(1.0 * b + 0.5 * hit + 2.0 * rum, 2.2) + 3.4 * knock;
    }
    fadeedges(s, fadein, 0.12);
    return s;
}

signal giggle() {
    // "hee-hee-hee-hee-hee": each syllable is a breathy "h" sliding into an "ee" vowel, the
    // pitches climbing and then tumbling down, with a childlike vibrato.
    struct syllable {
        double start, length, pitch;
    };
    constexpr std::array<syllable, 5> syllables{{
        {0.00, 0.13, 500}, {0.17, 0.12, 570}, {0.32, 0.11, 545}, {0.46, 0.11, 480}, {0.61, 0.24, 430}}};
    const double length = 0.92;
    signal s(samplesof(length));
    noisesource noise(0x61661eu);
    biquad breath2, breath3;
    breath2.bandpass(2800, 4);
    breath3.bandpass(3700, 4);
    phasor glottis;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / samplerate;
        double n = noise.next();
        double breath = breath2.run(n) + 0.6 * breath3.run(n);
        double out = 0;
        for (const syllable& syl : syllables) {
            double st = t - syl.start;
            if (st < 0 || st > syl.length)
                continue;
            double x = st / syl.length;
            double f0 = syl.pitch * (1.08 - 0.16 * x) * (1 + 0.025 * std::sin(2 * pi * 7.5 * t));
            double ph = glottis.step(f0);
            double voicing = ramp(st, {{0, 0}, {0.018, 0}, {0.038, 1}, {syl.length - 0.035, 0.75}, {syl.length, 0}});
            double aspiration = ramp(st, {{0, 0}, {0.008, 1}, {0.03, 0.2}, {0.06, 0.05}, {syl.length, 0}});
            auto tract = blend(vowelee, vowelah, 0.12 * x);
            out += 0.35 * voiced(ph, f0, tract) * voicing + 0.55 * breath * aspiration;
        }
        s[i] = out;
    }
    fadeedges(s, fadein, fadeout);
    return s;
}

const effectrole& roleof(std::string_view name) {
    const auto role = std::find_if(effectroles.begin(), effectroles.end(),
                                   [&](const effectrole& r) { return name == r.name; });
    if (role == effectroles.end())
        throw std::invalid_argument("no loudness role for " + std::string(name));
    return *role;
}

std::vector<wavefile> makeeffects() {
    struct entry {
        const char* name;
        signal (*make)();
    };
    constexpr std::array<entry, 5> effects{{
        {"Bonggg.wav", boing}, {"hurt3.wav", ouch}, {"hurt1.wav", splat}, {"BigBoom.wav", boom}, {"giggle.wav", giggle}}};
    std::vector<wavefile> out;
    for (const entry& e : effects) {
        const effectrole& role = roleof(e.name);
        const double ceiling = std::min(role.ceilingdb, effectceilingdb);
        out.push_back({e.name, writers::wave(1, samplerate, 16, loudpcm16(e.make(), role.target, ceiling))});
    }
    return out;
}

} // namespace audiogen
