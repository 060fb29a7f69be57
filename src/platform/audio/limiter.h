// The soft peak limiter on the final mix: keeps music and effects summed together under full scale.
#pragma once

#include <array>
#include <cstdint>

namespace plat {

// A look-ahead peak limiter for interleaved 16-bit stereo. The gain needed to keep a frame under
// the ceiling is held for the look-ahead, smoothed over it and released slowly, and the signal is
// delayed by the look-ahead, so the gain is already down when a loud frame comes out: the sum never
// passes the ceiling and no edge is cut into the wave. Frames that stay under the ceiling pass
// unchanged (only delayed) while no limiting is under way.
class Limiter {
public:
    static constexpr int lookahead = 64;                 // frames: 1.45 ms at 44 100 Hz
    static constexpr int delay = lookahead - 1;          // frames the output lags the input
    static constexpr float ceiling = 32000.0f;           // -0.2 dBFS
    static constexpr float releaseseconds = 0.08f;       // time constant of the gain's return

    explicit Limiter(int rate = 44100);
    // Limits `frames` stereo frames of `in` (any magnitude) into `out`, rounded and kept to 16 bits.
    void run(const int32_t* in, int16_t* out, int frames);
    // Forgets the delayed frames and any gain reduction under way.
    void reset();
    // The gain applied to the frame that came out last (1 when not limiting).
    float gain() const { return lastgain_; }

private:
    double release_;
    std::array<float, 2 * lookahead> delayed_{};  // the last `lookahead` input frames
    std::array<float, lookahead> needed_{};       // the gain each of them needs
    std::array<double, lookahead> envelope_{};    // the held and released gain of the last frames
    int pos_ = 0;
    double env_ = 1.0;  // in double: a slow release in float would stall short of unity
    float lastgain_ = 1.0f;
};

} // namespace plat
