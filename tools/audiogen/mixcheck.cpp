// Measures of the game's mix: effect loudness, leads over the music, overloads and the restart dip.
#include "audiogen/mixcheck.h"

#include <algorithm>
#include <cmath>

#include "audiogen/loudness.h"

namespace audiogen::mixcheck {

std::vector<double> power(const stereo& s) {
    return loudness::weightedpower({s.left, s.right}, s.rate);
}

double effectloudness(const stereo& effect, double* at) {
    return loudness::powerwindows(power(effect), effect.rate).loudest(window, at);
}

spread leads(const stereo& music, double loopseconds, const stereo& effect) {
    double at = 0;
    const double level = effectloudness(effect, &at);
    const loudness::powerwindows m(power(music), music.rate);
    std::vector<double> all;
    for (double t = 0; t < loopseconds; t += startstep)
        all.push_back(level - m.at(t + at, window));
    std::sort(all.begin(), all.end());
    if (all.empty())
        return {};
    return {all.front(), all[all.size() / 10], all[all.size() / 2], all[all.size() * 9 / 10], all.back()};
}

overload overloads(const stereo& music, double loopseconds, const stereo& effect) {
    overload o;
    double highest = 0;
    size_t starts = 0, clipped = 0;
    for (double t = 0; t < loopseconds; t += startstep, ++starts) {
        const auto from = static_cast<size_t>(std::lround(t * music.rate));
        double top = 0;
        for (size_t i = 0; i < effect.frames() && from + i < music.frames(); ++i)
            top = std::max({top, std::abs(music.left[from + i] + effect.left[i]),
                            std::abs(music.right[from + i] + effect.right[i])});
        clipped += top > 32767.0 / 32768.0;
        highest = std::max(highest, top);
    }
    o.clipshare = starts ? static_cast<double>(clipped) / static_cast<double>(starts) : 0;
    o.overdb = 20 * std::log10(std::max(highest, 1e-9));
    return o;
}

double restartdip(const stereo& music, double loopseconds) {
    const loudness::powerwindows m(power(music), music.rate);
    const double whole = m.integrated(0, std::lround(loopseconds * music.rate));
    double lowest = whole;
    for (double t = loopseconds - 3; t <= loopseconds + 9; t += 0.1)
        lowest = std::min(lowest, m.at(t, 3.0));
    return whole - lowest;
}

double peakdb(const stereo& s) {
    double top = 0;
    for (size_t i = 0; i < s.frames(); ++i)
        top = std::max({top, std::abs(s.left[i]), std::abs(s.right[i])});
    return 20 * std::log10(std::max(top, 1e-9));
}

} // namespace audiogen::mixcheck
