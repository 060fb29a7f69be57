// The soft peak limiter on the final mix: hold, smooth and release a gain that keeps the sum under the ceiling.
#include "platform/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace plat {

Limiter::Limiter(int rate) : release_(1.0 - std::exp(-1.0 / (releaseseconds * static_cast<double>(rate)))) {
    reset();
}

void Limiter::reset() {
    delayed_.fill(0.0f);
    needed_.fill(1.0f);
    envelope_.fill(1.0);
    pos_ = 0;
    env_ = 1.0;
    lastgain_ = 1.0f;
}

void Limiter::run(const int32_t* in, int16_t* out, int frames) {
    for (int f = 0; f < frames; ++f) {
        const auto l = static_cast<float>(in[2 * f]), r = static_cast<float>(in[2 * f + 1]);
        const float peak = std::max(std::abs(l), std::abs(r));
        delayed_[2 * pos_] = l;
        delayed_[2 * pos_ + 1] = r;
        needed_[pos_] = peak > ceiling ? ceiling / peak : 1.0f;
        // Hold: the smallest gain any frame of the look-ahead needs. Attack at once, release slowly.
        const double held = *std::min_element(needed_.begin(), needed_.end());
        env_ = held < env_ ? held : env_ + (held - env_) * release_;
        if (held == 1.0 && env_ > 0.99999)
            env_ = 1.0;  // back to exactly unity, so quiet passages pass bit for bit again
        envelope_[pos_] = env_;
        pos_ = (pos_ + 1) % lookahead;
        // The slot at `pos_` now holds the oldest frame, the one that leaves the delay line.
        const float outl = delayed_[2 * pos_], outr = delayed_[2 * pos_ + 1];
        // Smooth: the mean of the envelope over the look-ahead. Every value in it is at most what the
        // frame leaving now needed, since that frame has been in the hold for all of them.
        double sum = 0.0;
        for (double e : envelope_)
            sum += e;
        const auto g = static_cast<float>(std::min(1.0, sum / lookahead));
        lastgain_ = g;
        const auto clamp16 = [](float v) { return static_cast<int16_t>(std::clamp(std::lrint(v), -32768L, 32767L)); };
        out[2 * f] = clamp16(outl * g);
        out[2 * f + 1] = clamp16(outr * g);
    }
}

} // namespace plat
