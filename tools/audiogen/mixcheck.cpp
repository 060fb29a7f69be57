// Measures of the game's mix: effect loudness, leads over the music, overloads and the restart dip.
#include "audiogen/mixcheck.h"

#include <algorithm>
#include <cmath>

#include "audiogen/loudness.h"
#include "display/display.h"
#include "platform/audio/limiter.h"
#include "sound/sound.h"

namespace audiogen::mixcheck {

// Measures rendered sounds in decibels: how loud an effect is, how far it stands above the music,
// how often the two together overload, and how deep the music dips. The loudness measures turn a
// sound into weighted power and query it over time windows; callers comparing many effects with
// one piece of music can pass that in ready-made. Leads and overloads try the effect at the same
// evenly stepped starts over one loop. For the pan, the shared back buffer's width is set to 640
// during the call to panof and then put back.
int32_t panat(int32_t x) {
    const int32_t width = backbuffer.width;
    backbuffer.width = 640;
    const int32_t pan = panof(x);
    backbuffer.width = width;
    return pan;
}

std::vector<position> positions(heardfrom from) {
    if (from == heardfrom::menu)
        return {{320, 0}};
    std::vector<position> out;
    for (int32_t x = 100; x <= 300; x += 50) {
        // The pan is taken from the shifted x, so an obstacle's five positions run from 150 to
        // 350.
        const int32_t at = from == heardfrom::obstacle ? x + 50 : x;
        out.push_back({at, panat(at)});
    }
    return out;
}

namespace {

// Sorts the caller's list in place and picks entries by index, without interpolating: of 200
// values, the percentiles are entries 20, 100 and 180. An empty list gives zeros.
spread spreadof(std::vector<double>& all) {
    std::sort(all.begin(), all.end());
    if (all.empty())
        return {};
    return {all.front(), all[all.size() / 10], all[all.size() / 2], all[all.size() * 9 / 10], all.back()};
}

} // namespace

std::vector<double> power(const stereo& s) {
    return loudness::weightedpower({s.left, s.right}, s.rate);
}

double effectloudness(const stereo& effect, double* at) {
    return loudness::powerwindows(power(effect), effect.rate).loudest(window, at);
}

spread leads(const stereo& music, double loopseconds, const stereo& effect) {
    return leads(loudness::powerwindows(power(music), music.rate), loopseconds, effect);
}

spread leads(const loudness::powerwindows& m, double loopseconds, const stereo& effect) {
    double at = 0;
    const double level = effectloudness(effect, &at);
    std::vector<double> all;
    // Here t is where the effect starts, so its loudest window falls at t + at. If that window
    // begins 0.2 s into the effect, a start at 1.0 s is compared with the music from 1.2 s to 1.5
    // s.
    for (double t = 0; t < loopseconds; t += startstep)
        all.push_back(level - m.at(t + at, window));
    return spreadof(all);
}

double wholeloudness(const stereo& s) {
    const auto p = power(s);
    return loudness::lufs(loudness::powerwindows(p, s.rate).mean(0, static_cast<long>(p.size())));
}

spread wholeleads(const stereo& music, double loopseconds, const stereo& effect) {
    return wholeleads(loudness::powerwindows(power(music), music.rate), loopseconds, effect);
}

spread wholeleads(const loudness::powerwindows& m, double loopseconds, const stereo& effect) {
    const double level = wholeloudness(effect);
    // The music is taken over the effect's full length, quiet tail included, to match the span its
    // own loudness was averaged over.
    const double length = static_cast<double>(effect.frames()) / effect.rate;
    std::vector<double> all;
    for (double t = 0; t < loopseconds; t += startstep)
        all.push_back(level - m.at(t, length));
    return spreadof(all);
}

namespace {

// Samples in the device's 16-bit units, as the mixer adds them: left and right interleaved.
std::vector<int32_t> deviceunits(const stereo& s) {
    std::vector<int32_t> out(2 * s.frames());
    for (size_t i = 0; i < s.frames(); ++i) {
        // Full scale 1.0 becomes 32768, one more than 16 bits can hold; the 32-bit type leaves
        // room for that and for the sums made later.
        out[2 * i] = static_cast<int32_t>(std::lround(s.left[i] * 32768.0));
        out[2 * i + 1] = static_cast<int32_t>(std::lround(s.right[i] * 32768.0));
    }
    return out;
}

} // namespace

overload overloads(const stereo& music, double loopseconds, const stereo& effect) {
    // Samples are added index by index, so both sounds need the same rate.
    const std::vector<int32_t> m = deviceunits(music), e = deviceunits(effect);
    overload o;
    int32_t highest = 0;
    size_t starts = 0, clipped = 0, limited = 0;
    for (double t = 0; t < loopseconds; t += startstep, ++starts) {
        // Doubling the frame number keeps the index even, so left is added to left. At 44100 Hz,
        // 0.05 s is frame 2205 and index 4410.
        const auto from = 2 * static_cast<size_t>(std::lround(t * music.rate));
        // The inner minimum keeps the subtraction from wrapping when a start lies past the music's
        // end. Then n is 0, and the start still counts in the shares, as one without overload.
        const size_t n = std::min(e.size(), m.size() - std::min(m.size(), from));
        int32_t top = 0;
        for (size_t i = 0; i < n; ++i)
            top = std::max(top, std::abs(m[from + i] + e[i]));
        // Adds one per starting point, however many of its samples pass the limit.
        clipped += top > 32767;
        limited += static_cast<float>(top) > plat::Limiter::ceiling;
        highest = std::max(highest, top);
    }
    o.clipshare = starts ? static_cast<double>(clipped) / static_cast<double>(starts) : 0;
    o.limitshare = starts ? static_cast<double>(limited) / static_cast<double>(starts) : 0;
    // The floor keeps the logarithm finite: silence gives about -150 dB, while a sum of 65536
    // gives about +6 dB.
    o.overdb = 20 * std::log10(std::max(static_cast<double>(highest), 1e-3) / 32768.0);
    return o;
}

bool musicunlimited(const stereo& music) {
    // The music is captured after the limiter, so it never passes the ceiling; but the limiter brings
    // the loudest frame of music it acts on to the ceiling itself. Music that stays under it was
    // never limited.
    for (int32_t v : deviceunits(music))
        if (static_cast<float>(std::abs(v)) >= plat::Limiter::ceiling)
            return false;
    return true;
}

double restartdip(const stereo& music, double loopseconds) {
    const loudness::powerwindows m(power(music), music.rate);
    const double whole = m.integrated(0, std::lround(loopseconds * music.rate));
    // Starting from the whole loop's loudness means the result is never negative.
    double lowest = whole;
    // Here t is the start of a 3 s window: the first ends at the restart and the last ends 12 s
    // after it.
    for (double t = loopseconds - 3; t <= loopseconds + 9; t += 0.1)
        lowest = std::min(lowest, m.at(t, 3.0));
    return whole - lowest;
}

namespace {

double dipin(const loudness::powerwindows& m, double at) {
    const double around = m.at(at - 2.0, 4.0);
    double lowest = around;
    // Here c is the window's centre, hence the 0.2 s taken off below. The tiny margin keeps
    // rounding in the repeated addition from dropping the last centre.
    for (double c = at - 0.3; c <= at + 0.3 + 1e-9; c += 0.01)
        lowest = std::min(lowest, m.at(c - 0.2, 0.4));
    return around - lowest;
}

} // namespace

double dipat(const stereo& music, double at) {
    return dipin(loudness::powerwindows(power(music), music.rate), at);
}

seam seamdip(const stereo& music, double loopseconds, double barseconds) {
    const loudness::powerwindows m(power(music), music.rate);
    seam s;
    s.restart = dipin(m, loopseconds);
    std::vector<double> bars;
    // Stopping half a bar early keeps the restart itself out, even when the bars do not add up
    // exactly to the loop. With 2 s bars in a 16 s loop, the lines run from 2 s to 14 s.
    for (double b = barseconds; b < loopseconds - barseconds / 2; b += barseconds)
        bars.push_back(dipin(m, b));
    if (!bars.empty()) {
        std::sort(bars.begin(), bars.end());
        // With an even count this is the upper of the two middle values.
        s.barline = bars[bars.size() / 2];
    }
    return s;
}

double peakdb(const stereo& s) {
    double top = 0;
    for (size_t i = 0; i < s.frames(); ++i)
        top = std::max({top, std::abs(s.left[i]), std::abs(s.right[i])});
    // The floor makes a silent or empty sound read -180 dB instead of minus infinity.
    return 20 * std::log10(std::max(top, 1e-9));
}

} // namespace audiogen::mixcheck
