// The effects volume as the mix hears it, through SDL's disk audio driver.
#include <memory>

#include "platform/audio/audio.h"
#include "soundtest.h"

namespace {

class EffectsVolume : public soundtest::ScratchDir {
protected:
    void TearDown() override {
        plat::seteffectsvolume(100);
        while (plat::audioisopen())
            plat::closeaudio();
        ScratchDir::TearDown();
    }
};

TEST_F(EffectsVolume, ScalesEveryPlayAndZeroIsSilence) {
    ASSERT_TRUE(plat::openaudio());
    const plat::PcmFormat f = plat::pcmformat(1, 22050, 44100);
    constexpr uint32_t frames = 22050 / 5;  // 0.2 s
    auto b = plat::SoundBuffer::create(f, frames * 2);
    ASSERT_NE(b, nullptr);
    void* region = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(b->lock(&region, &length));
    auto* s = static_cast<int16_t*>(region);
    for (uint32_t i = 0; i < frames; ++i)
        s[i] = 8000;
    b->unlock(region, frames * 2);

    // Full, half and no volume, one after the other with silence in between.
    for (int percent : {100, 50, 0, 100}) {
        plat::seteffectsvolume(percent);
        b->play();
        for (int i = 0; i < 400 && b->playing(); ++i)
            soundtest::sleepms(10);
        ASSERT_FALSE(b->playing());
        soundtest::sleepms(60);
    }
    while (plat::audioisopen())
        plat::closeaudio();
    const soundtest::Capture c = soundtest::Capture::load(capturepath());
    // Sounding stretches: full, half, full (the silent play leaves none).
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t f0 = c.firstabove(1); f0 != SIZE_MAX; f0 = c.firstabove(1, runs.back().second + 441)) {
        size_t end = f0;
        while (end < c.frames() && c.samples[2 * end] != 0)
            ++end;
        runs.emplace_back(f0, end);
    }
    ASSERT_EQ(runs.size(), 3u);
    const double full = c.rms(runs[0].first, runs[0].second);
    const double half = c.rms(runs[1].first, runs[1].second);
    EXPECT_GT(full, 1000);
    EXPECT_NEAR(half / full, 0.5, 0.01);
    EXPECT_NEAR(c.rms(runs[2].first, runs[2].second), full, full * 0.01);
}

} // namespace
