// The game's mix as the device plays it (44.1 kHz, the game's own MIDI player and effect conversion,
// SDL's disk driver): effect loudness by role, the limiter on the final mix, and every tune's balance.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "audiogen/effects.h"
#include "audiogen/loudness.h"
#include "audiogen/mixcheck.h"
#include "audiogen/render.h"
#include "audiogen/tunes.h"
#include "common/writers.h"
#include "platform/audio/audio.h"
#include "platform/audio/limiter.h"
#include "platform/audio/midi.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::vector<uint8_t> effectbytes(const std::string& name) {
    for (const auto& w : audiogen::makeeffects())
        if (w.name == name)
            return w.bytes;
    return {};
}

// Full scale of the device's 16-bit output, and the most the mixed output may reach: 0.1 dB under
// it. Both are this file's own numbers, never the limiter's: a limiter set to hold the sum anywhere
// above them lets it clip at 16 bits, and that must fail here.
constexpr int fullscale = 32767;
constexpr int mostallowed = 32390;  // -0.1 dBFS: 32767 x 10^(-0.1 / 20)

// How 16-bit stereo sits against full scale: its peak magnitude, the samples at the rails (+32767,
// -32767 or -32768, where a sum clipped at 16 bits sits) and the longest run of them on one channel.
struct railcount {
    int peak = 0;
    size_t atrails = 0;
    size_t longestrun = 0;
};

railcount rails(const std::vector<int16_t>& interleaved) {
    railcount r;
    std::array<size_t, 2> run{};
    for (size_t i = 0; i < interleaved.size(); ++i) {
        const int v = std::abs(static_cast<int>(interleaved[i]));
        r.peak = std::max(r.peak, v);
        size_t& n = run[i % 2];
        n = v >= fullscale ? n + 1 : 0;
        r.atrails += v >= fullscale;
        r.longestrun = std::max(r.longestrun, n);
    }
    return r;
}

// ---- The limiter on its own -------------------------------------------------------------------

using plat::Limiter;

// Runs a whole signal through a fresh limiter, recording the gain applied to every frame.
std::vector<int16_t> limited(const std::vector<int32_t>& in, std::vector<float>* gains = nullptr) {
    Limiter lim;
    std::vector<int16_t> out(in.size());
    for (size_t f = 0; f < in.size() / 2; ++f) {
        lim.run(&in[2 * f], &out[2 * f], 1);
        if (gains)
            gains->push_back(lim.gain());
    }
    return out;
}

TEST(limiter, SoundUnderTheCeilingPassesBitForBitOnlyDelayed) {
    std::vector<int32_t> in;
    uint32_t x = 12345;
    for (int f = 0; f < 20000; ++f) {
        x = x * 1664525u + 1013904223u;
        const auto v = static_cast<int32_t>(x >> 16) % 32001 - 16000;
        in.push_back(v * 2);      // up to 32000, the ceiling itself
        in.push_back(-v);
    }
    const auto out = limited(in);
    for (size_t f = Limiter::delay; f < in.size() / 2; ++f) {
        ASSERT_EQ(out[2 * f], in[2 * (f - Limiter::delay)]) << "frame " << f;
        ASSERT_EQ(out[2 * f + 1], in[2 * (f - Limiter::delay) + 1]) << "frame " << f;
    }
}

TEST(limiter, MusicAndAnEffectOverFullScaleAreHeldUnderTheCeilingWithoutSteps) {
    // Music peaking at 0.6 of full scale, then an effect at 0.9 on top for 300 ms: the sum reaches 1.5.
    constexpr int rate = 44100;
    std::vector<int32_t> in;
    for (int f = 0; f < rate * 3 / 2; ++f) {
        const double t = static_cast<double>(f) / rate;
        double v = 0.6 * std::sin(2 * 3.14159265 * 220 * t);
        if (t >= 0.2 && t < 0.5)
            v += 0.9 * std::sin(2 * 3.14159265 * 660 * t);
        in.push_back(static_cast<int32_t>(std::lround(v * 32767)));
        in.push_back(static_cast<int32_t>(std::lround(v * 32767)));
    }
    const int32_t loudest = *std::max_element(in.begin(), in.end());
    ASSERT_GT(loudest, 39000) << "the sum must pass full scale by a good margin";
    std::vector<float> gains;
    const auto out = limited(in, &gains);
    const int peak = rails(out).peak;
    EXPECT_LE(peak, mostallowed);
    EXPECT_GT(peak, 30000) << "limited, not silenced";
    const float mostgain = static_cast<float>(mostallowed) / static_cast<float>(loudest);
    EXPECT_LE(*std::min_element(gains.begin(), gains.end()), mostgain + 1e-3f);
    // The gain glides: no step larger than one look-ahead's share of a full swing.
    float step = 0;
    for (size_t i = 1; i < gains.size(); ++i)
        step = std::max(step, std::abs(gains[i] - gains[i - 1]));
    EXPECT_LE(step, 1.0f / Limiter::lookahead + 1e-4f);
    // Once the gain has come back, the music passes unchanged again.
    for (size_t f = rate * 13 / 10; f < static_cast<size_t>(rate) * 3 / 2; ++f)
        ASSERT_EQ(out[2 * f], in[2 * (f - Limiter::delay)]) << "frame " << f;
}

// Whatever the sum, nothing reaches full scale: held steady over it (the longest runs at the rails
// if it clipped), on one channel only, on the negative side, for a single frame (which the look-ahead
// must see coming), and with the music and all 64 voices the mixer may open at full scale at once.
TEST(limiter, NoSumOverFullScaleComesOutAtTheRails) {
    struct overcase {
        const char* what;
        double (*left)(int frame), (*right)(int frame);  // in full scales, over `length` frames
    };
    constexpr int length = 11025;  // 250 ms
    const overcase cases[] = {
        {"a square wave at twice full scale", [](int f) { return (f / 220) % 2 ? 2.0 : -2.0; },
         [](int f) { return (f / 220) % 2 ? 2.0 : -2.0; }},
        {"a step to 65 times full scale", [](int) { return 65.0; }, [](int) { return 65.0; }},
        {"the right side at 1.5 times, the left quiet",
         [](int f) { return 0.2 * std::sin(2 * 3.14159265 * 440 * f / 44100); },
         [](int f) { return 1.5 * std::sin(2 * 3.14159265 * 440 * f / 44100); }},
        {"the negative side only", [](int) { return -1.5; }, [](int) { return -1.5; }},
        {"a single frame at four times full scale", [](int f) { return f == 0 ? 4.0 : 0.0; },
         [](int f) { return f == 0 ? -4.0 : 0.0; }},
    };
    for (const overcase& c : cases) {
        SCOPED_TRACE(c.what);
        // Silence, the sound, and silence again for the delay line to empty.
        std::vector<int32_t> in(2 * 2000, 0);
        for (int f = 0; f < length; ++f) {
            in.push_back(static_cast<int32_t>(std::lround(c.left(f) * fullscale)));
            in.push_back(static_cast<int32_t>(std::lround(c.right(f) * fullscale)));
        }
        in.resize(in.size() + 2 * 2000, 0);
        const railcount r = rails(limited(in));
        EXPECT_EQ(r.atrails, 0u) << "clipped: the longest run at the rails is " << r.longestrun << " samples";
        EXPECT_LE(r.peak, mostallowed);
        EXPECT_GE(r.peak, 29204) << "limited to more than 1 dB under full scale: silenced, not limited";
    }
}

// The mix checks take the captured music for the music before the limiter only when `musicunlimited`
// finds that the limiter never acted on it. The capture comes after the limiter, so music that went
// over the ceiling comes out under it: the check must tell it all the same.
TEST(limiter, MusicItActedOnIsToldFromItsCapture) {
    for (const auto& [level, unlimited] : {std::pair{0.9, true}, std::pair{1.05, false}, std::pair{1.5, false}}) {
        std::vector<int32_t> in;
        for (int f = 0; f < 44100 / 4; ++f) {
            const double x = level * fullscale * std::sin(2 * 3.14159265 * 220 * f / 44100);
            const auto v = static_cast<int32_t>(std::lround(x));
            in.insert(in.end(), {v, v});
        }
        const auto out = limited(in);
        audiogen::stereo captured;
        captured.rate = 44100;
        for (size_t f = 0; f < out.size() / 2; ++f) {
            captured.left.push_back(out[2 * f] / 32768.0);
            captured.right.push_back(out[2 * f + 1] / 32768.0);
        }
        EXPECT_EQ(audiogen::mixcheck::musicunlimited(captured), unlimited) << "music at " << level << " of full scale";
    }
}

// ---- Through the device -----------------------------------------------------------------------

class device : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(soundfont))
            GTEST_SKIP() << "soundfont not installed: " << soundfont;
    }
};

// Frames the disk driver has written to a capture: the device's own clock.
uintmax_t framesin(const fs::path& capture) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(capture, ec);
    return ec ? 0 : n / plat::devicebytesperframe;
}

// Waits for the device to have written `frames` frames: a wait for the mixing thread, never for a time.
void waitfor(const fs::path& capture, uintmax_t frames) {
    while (framesin(capture) < frames)
        SDL_Delay(1);
}

TEST_F(device, MusicAndTwoLoudEffectsTogetherNeverReachFullScale) {
    // Two effects near full scale over the music: SDL_mixer alone would clip the sum hard.
    const fs::path dir = fs::temp_directory_path() / ("audioassets-mix-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path capture = dir / "capture.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    ASSERT_TRUE(plat::openaudio());
    {
        const auto midi = audiogen::maintune();
        std::ofstream((dir / "tune.mid").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(midi.data()), static_cast<std::streamsize>(midi.size()));
        plat::MediaPlayer music([] {});
        std::string error;
        ASSERT_TRUE(music.open((dir / "tune.mid").string(), error)) << error;
        ASSERT_TRUE(music.play());
        // Let the music get going (half a second of the device's time), then two loud tones at once,
        // one of them panned.
        waitfor(capture, framesin(capture) + plat::devicerate / 2);
        constexpr uint32_t frames = 22050 / 2;
        std::vector<std::unique_ptr<plat::SoundBuffer>> tones;
        for (int pan : {0, -600}) {
            auto b = plat::SoundBuffer::create(plat::pcmformat(1, 22050, 44100), frames * 2);
            ASSERT_NE(b, nullptr);
            void* region = nullptr;
            uint32_t length = 0;
            ASSERT_TRUE(b->lock(&region, &length));
            auto* s = static_cast<int16_t*>(region);
            for (uint32_t i = 0; i < frames; ++i)
                s[i] = static_cast<int16_t>(std::lround(29000 * std::sin(2 * 3.14159265 * (pan ? 330 : 440) * i / 22050.0)));
            b->unlock(region, length);
            b->setpan(pan);
            tones.push_back(std::move(b));
        }
        for (auto& t : tones)
            t->play();
        // The tones last half a second; both must have ended within a second of the device's time.
        const uintmax_t played = framesin(capture);
        while (tones[0]->playing() || tones[1]->playing()) {
            ASSERT_LT(framesin(capture), played + plat::devicerate) << "the tones play on past their end";
            SDL_Delay(1);
        }
        // Past the limiter's delay and the block in flight: the tones' last frames are in the capture.
        waitfor(capture, framesin(capture) + 16 * 1024);
        music.close();
    }
    plat::closeaudio();
    std::ifstream in(capture, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove_all(dir);
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    const railcount r = rails(out);
    EXPECT_EQ(r.atrails, 0u) << "clipped: the longest run at the rails is " << r.longestrun << " samples";
    EXPECT_LE(r.peak, mostallowed) << "the output reached full scale";
    EXPECT_GT(r.peak, 30000) << "the loud moment is missing from the capture";
}

// Loudness targets by role, for the loudest 300 ms of each effect as the device plays it centred.
struct rolecase {
    const char* name;
    double target;  // LUFS
};

void PrintTo(const rolecase& c, std::ostream* os) { *os << c.name; }

class effectrole : public device, public ::testing::WithParamInterface<rolecase> {};

TEST_P(effectrole, IsAsLoudAsItsRoleAsks) {
    audiogen::rendersession session;
    ASSERT_TRUE(session.ok()) << session.error();
    const auto sound = session.effect(effectbytes(GetParam().name));
    ASSERT_TRUE(sound) << session.error();
    EXPECT_NEAR(audiogen::mixcheck::effectloudness(*sound), GetParam().target, 2.0);
}

INSTANTIATE_TEST_SUITE_P(all, effectrole,
                         ::testing::Values(rolecase{"Bonggg.wav", -10.0},   // jump
                                           rolecase{"hurt3.wav", -8.4},     // hurt
                                           rolecase{"hurt1.wav", -8.2},     // squash
                                           rolecase{"BigBoom.wav", -12.0},  // menu click
                                           rolecase{"giggle.wav", -12.0}),  // hidden code
                         [](const auto& info) {
                             const std::string n = info.param.name;
                             return n.substr(0, n.find('.'));
                         });

// ---- Every tune: balance, restart, and the effects over it -------------------------------------

struct tunecase {
    const char* name;
    std::vector<uint8_t> (*make)();
};

void PrintTo(const tunecase& c, std::ostream* os) { *os << c.name; }

class tunemix : public device, public ::testing::WithParamInterface<tunecase> {};

TEST_P(tunemix, EveryPartIsHeardTheRestartHoldsAndTheEffectsStandOutByRole) {
    const auto midi = GetParam().make();
    const auto loop = audiogen::midiseconds(midi);
    ASSERT_TRUE(loop);
    audiogen::rendersession session;
    ASSERT_TRUE(session.ok()) << session.error();
    const auto mix = session.music(midi, *loop + 12);
    ASSERT_TRUE(mix) << session.error();
    const audiogen::loudness::powerwindows m(audiogen::mixcheck::power(*mix), mix->rate);
    const double whole = m.integrated(0, std::lround(*loop * mix->rate));
    ASSERT_GT(whole, -40) << "the music is (nearly) silent";

    // No composed part more than 12 LU under the mix, each heard on its own.
    int parts = 0;
    for (const auto& p : audiogen::partsof(midi)) {
        if (p.channels == 0)
            continue;
        ++parts;
        const auto solo = session.music(audiogen::keepchannels(midi, p.channels), *loop);
        ASSERT_TRUE(solo) << p.name << ": " << session.error();
        const double l = audiogen::loudness::powerwindows(audiogen::mixcheck::power(*solo), solo->rate).integrated();
        EXPECT_GE(l - whole, -12) << p.name << " is buried";
    }
    EXPECT_GE(parts, 5);

    // The restart does not sound like the music stopping.
    EXPECT_LE(audiogen::mixcheck::restartdip(*mix, *loop), 3.0);

    // Over the same 300 ms, the hurt and the squash stand at least 6 dB over the music; the menu
    // click and the giggle, which sound centred, no more than 10 dB (at the middle of the starting
    // points). The jump only ever sounds panned: its bound is judged in play, below.
    struct leadcase {
        const char* name;
        double least, most;
    };
    for (const leadcase& c : {leadcase{"hurt3.wav", 6, 99}, leadcase{"hurt1.wav", 6, 99},
                              leadcase{"BigBoom.wav", -99, 10}, leadcase{"giggle.wav", -99, 10}}) {
        const auto effect = session.effect(effectbytes(c.name));
        ASSERT_TRUE(effect) << session.error();
        const double lead = audiogen::mixcheck::leads(*mix, *loop, *effect).median;
        EXPECT_GE(lead, c.least) << c.name;
        EXPECT_LE(lead, c.most) << c.name;
    }
}

// Every effect as a player hears it: played through the device's mix with the pan the game gives it
// at the rider's positions x = 100 to 300 (a squash from the obstacle's x + 50; the menu effects
// centred), judged over its whole length against the music at every starting point of a loop. The
// generator scales each effect by its loudest 300 ms heard centred, so none of this is what it
// aimed at: the pan, the tail and the music all count here.
struct heardcase {
    const char* name;
    audiogen::heardfrom from;
    double least;  // dB the whole effect stands over the music, at the middle of the starting points
};

TEST_P(tunemix, EveryEffectStandsOutInPlayOverItsWholeLengthAndRarelyMeetsTheLimiter) {
    const auto midi = GetParam().make();
    const auto loop = audiogen::midiseconds(midi);
    ASSERT_TRUE(loop);
    audiogen::rendersession session;
    ASSERT_TRUE(session.ok()) << session.error();
    const auto mix = session.music(midi, *loop + 1);
    ASSERT_TRUE(mix) << session.error();
    ASSERT_TRUE(audiogen::mixcheck::musicunlimited(*mix)) << "the music alone reaches the limiter";
    const audiogen::loudness::powerwindows music(audiogen::mixcheck::power(*mix), mix->rate);

    for (const heardcase& c : {heardcase{"Bonggg.wav", audiogen::heardfrom::rider, 6},
                               heardcase{"hurt3.wav", audiogen::heardfrom::rider, 8},
                               heardcase{"hurt1.wav", audiogen::heardfrom::obstacle, 8},
                               heardcase{"BigBoom.wav", audiogen::heardfrom::menu, 6},
                               heardcase{"giggle.wav", audiogen::heardfrom::menu, 6}}) {
        const auto wav = effectbytes(c.name);
        for (const auto& at : audiogen::mixcheck::positions(c.from)) {
            SCOPED_TRACE(std::string(c.name) + " at x = " + std::to_string(at.x));
            const auto heard = session.played(wav, at.pan);
            ASSERT_TRUE(heard) << session.error();
            if (at.pan != 0) {
                // The pan took: the far channel is at least 6 dB down (|pan| is 620 or more here).
                const auto& near = at.pan < 0 ? heard->left : heard->right;
                const auto& far = at.pan < 0 ? heard->right : heard->left;
                double n = 0, f = 0;
                for (size_t i = 0; i < heard->frames(); ++i) {
                    n += near[i] * near[i];
                    f += far[i] * far[i];
                }
                EXPECT_LT(f, n / 4);
            }
            const auto whole = audiogen::mixcheck::wholeleads(music, *loop, *heard);
            EXPECT_GE(whole.median, c.least);
            EXPECT_GE(whole.worst, c.least - 4) << "buried under the music's loudest moments";
            if (c.from == audiogen::heardfrom::rider && c.least < 8) {
                // The jump, heard on every jump, is not startling either: its loudest 300 ms no
                // more than 10 dB over the music, as for the centred menu effects above.
                EXPECT_LE(audiogen::mixcheck::leads(music, *loop, *heard).median, 10);
            }
            // Before the limiter, the sum passes full scale at no more than 2 % of the starting
            // points, and the limiter has to act at no more than 5 %.
            const auto over = audiogen::mixcheck::overloads(*mix, *loop, *heard);
            EXPECT_LE(over.clipshare, 0.02);
            EXPECT_LE(over.limitshare, 0.05);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(all, tunemix,
                         ::testing::Values(tunecase{"mid.mid", audiogen::maintune},
                                           tunecase{"glimmet.mid", audiogen::glimmettune}),
                         [](const auto& info) {
                             const std::string n = info.param.name;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
