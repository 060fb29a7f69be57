// The sound device and its buffers: pan law, format conversion, status and release, measured in the
// mix that the disk audio driver writes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/audio/audio.h"
#include "soundtest.h"

namespace {

using plat::PcmFormat;
using plat::SoundBuffer;
using soundtest::Capture;

// Drives the sound device through its own interface and checks results in two places: gains,
// status and converted samples are read back directly, while release and panning are judged from
// the capture file. A test opens the device, creates a buffer, writes it between lock() and
// unlock(), and plays it. For captures, closeandload() first gives up the remaining holds on the
// device and then loads the mix, so nothing can be played after it. The device is shared by the
// whole process, which is why TearDown() closes it before the base class cleans up.
class Device : public soundtest::ScratchDir {
protected:
    void TearDown() override {
        // Opens are counted, so one close is not enough when a test leaves several holds or stops
        // early at a failed ASSERT. A hold left over would keep the device open into the next
        // test.
        while (plat::audioisopen())
            plat::closeaudio();
        ScratchDir::TearDown();
    }

    // A buffer of `seconds` of one constant 16-bit mono value at `rate`, filled through lock/unlock.
    static std::unique_ptr<SoundBuffer> constant(double seconds, int16_t value, uint32_t rate = 22050) {
        // The third argument is the average bytes per second. With one channel, rate * 2 means two
        // bytes a sample, so 16 bits.
        const PcmFormat f = plat::pcmformat(1, static_cast<uint16_t>(rate), rate * 2);
        const auto frames = static_cast<uint32_t>(seconds * rate);
        auto b = SoundBuffer::create(f, frames * 2);
        if (!b)
            return nullptr;
        void* region = nullptr;
        uint32_t length = 0;
        // EXPECT rather than ASSERT: a fatal assertion needs a function that returns void.
        EXPECT_TRUE(b->lock(&region, &length));
        auto* s = static_cast<int16_t*>(region);
        for (uint32_t i = 0; i < frames; ++i)
            s[i] = value;
        b->unlock(region, frames * 2);
        return b;
    }

    static void waituntilsilent(const SoundBuffer& b) {
        // Waits at most 400 * 10 ms, about 4 s, so a status that never clears fails the test
        // instead of hanging it.
        for (int i = 0; i < 400 && b.playing(); ++i)
            soundtest::sleepms(10);
        ASSERT_FALSE(b.playing());
    }

    Capture closeandload() {
        while (plat::audioisopen())
            plat::closeaudio();
        return Capture::load(capturepath());
    }
};

// Runs of sounding frames, with short dips (under 10 ms) bridged.
std::vector<std::pair<size_t, size_t>> segments(const Capture& c) {
    // Each pair is half open: the first sounding frame and one past the last. Both are frame
    // indexes, so samples of frame f sit at 2 * f and 2 * f + 1.
    std::vector<std::pair<size_t, size_t>> runs;
    size_t f = 0;
    while (f < c.frames()) {
        const size_t start = c.firstabove(1, f);
        if (start == SIZE_MAX)
            break;
        size_t end = start;
        size_t quiet = 0;
        // A run ends after 441 silent frames in a row, 10 ms at 44.1 kHz, and a sound on either
        // channel starts the count again. `end` moves only on sounding frames, so the closing
        // silence is not part of the run.
        for (f = start; f < c.frames() && quiet < 441; ++f) {
            if (c.samples[2 * f] != 0 || c.samples[2 * f + 1] != 0) {
                end = f + 1;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        runs.emplace_back(start, end);
    }
    return runs;
}

// Gains scale amplitude, hence the factor 20: a gain of 0.5 is about -6.02 dB, and 0.00001 is -100
// dB.
double decibels(float gain) { return 20.0 * std::log10(gain); }

TEST(PanLaw, FarSideLosesPanHundredthsOfADecibelNearSideKeepsFullLevel) {
    struct Case {
        int32_t pan;
        double leftdb, rightdb;
    };
    // A negative pan weakens the right side, a positive one the left. Pan -600 leaves the right at
    // 10^(-6/20), about 0.501. Beyond 10000 either way the loss stays at 100 dB. The smallest
    // int32_t is included because its negation does not fit in the type.
    const Case cases[] = {
        {0, 0, 0},           {-600, 0, -6},      {600, -6, 0},
        {2500, -25, 0},      {-10000, 0, -100},  {10000, -100, 0},
        {-25000, 0, -100},   {11780, -100, 0},   {std::numeric_limits<int32_t>::min(), 0, -100},
    };
    for (const Case& c : cases) {
        const plat::PanGains g = plat::pangains(c.pan);
        EXPECT_NEAR(decibels(g.left), c.leftdb, 0.01) << "pan " << c.pan;
        EXPECT_NEAR(decibels(g.right), c.rightdb, 0.01) << "pan " << c.pan;
    }
}

TEST_F(Device, WithoutAnAudioDeviceNothingOpensAndNoBufferIsMade) {
    // SDL picks its audio driver by this variable, so a name it does not know makes opening fail.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(plat::openaudio());
    EXPECT_FALSE(plat::audioisopen());
    EXPECT_EQ(SoundBuffer::create(plat::pcmformat(1, 22050, 44100), 100), nullptr);
}

TEST_F(Device, HoldsAreCountedAndTheLastCloseClosesTheDevice) {
    ASSERT_TRUE(plat::openaudio());
    ASSERT_TRUE(plat::openaudio());
    plat::closeaudio();
    EXPECT_TRUE(plat::audioisopen());
    plat::closeaudio();
    EXPECT_FALSE(plat::audioisopen());
}

TEST_F(Device, RefusesFormatsItCannotConvert) {
    ASSERT_TRUE(plat::openaudio());
    struct Case {
        const char* what;
        PcmFormat format;
        uint32_t bytes;
        bool made;
    };
    // The sample width follows from average bytes / rate / channels, rounded down to whole bytes.
    // For "bits 56", 352800 / (22664 * 2) is 7.78, so 7 bytes; for "bits 0", 100 / 22050 gives 0.
    const Case cases[] = {
        {"8-bit mono", plat::pcmformat(1, 11025, 11025), 1000, true},
        {"16-bit stereo", plat::pcmformat(2, 22050, 88200), 1000, true},
        {"32-bit mono", plat::pcmformat(1, 8000, 32000), 1000, true},
        {"6 channels", plat::pcmformat(6, 22050, 6 * 44100), 1200, true},
        {"bits 0 (average below rate)", plat::pcmformat(1, 22050, 100), 1000, false},
        {"bits 24", plat::pcmformat(1, 22050, 66150), 999, false},
        {"bits 56", plat::pcmformat(2, 22664, 352800), 1000, false},
        {"9 channels", plat::pcmformat(9, 22050, 9 * 44100), 1800, false},
        {"rate below 100 Hz", plat::pcmformat(1, 99, 198), 1000, false},
        {"fewer than 4 bytes", plat::pcmformat(1, 22050, 44100), 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundBuffer::create(c.format, c.bytes) != nullptr, c.made) << c.what;

    // 88200 / 22050 / 2 is two bytes a sample, so a stereo frame takes 4 bytes. A block align of 2
    // contradicts that, and the format must be refused although its other fields are fine.
    PcmFormat mismatched = plat::pcmformat(2, 22050, 88200);
    mismatched.blockalign = 2;
    EXPECT_EQ(SoundBuffer::create(mismatched, 1000), nullptr);
}

// The whole sound survives the conversion to 44.1 kHz stereo, including its tail.
TEST_F(Device, ConversionKeepsEverySampleUpToTheEnd) {
    ASSERT_TRUE(plat::openaudio());
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    };
    const Case cases[] = {{1, 22050, 16}, {2, 11025, 8}, {1, 22664, 16}, {2, 44100, 16}, {1, 8000, 8}};
    for (const Case& c : cases) {
        const uint32_t frames = c.rate / 2;  // half a second
        const uint16_t q = c.bits / 8;
        const PcmFormat f = plat::pcmformat(c.channels, static_cast<uint16_t>(c.rate), c.rate * c.channels * q);
        auto b = SoundBuffer::create(f, frames * c.channels * q);
        ASSERT_NE(b, nullptr);
        void* region = nullptr;
        uint32_t length = 0;
        ASSERT_TRUE(b->lock(&region, &length));
        ASSERT_EQ(length, frames * c.channels * q);
        // Value 64 (8-bit: 128 + 64) is 16384 at the device.
        auto* bytes = static_cast<uint8_t*>(region);
        // Counts samples, not frames. In 16 bits the low byte 0 and high byte 64 make 0x4000 =
        // 16384; in 8 bits the midpoint is 128, so 192 becomes (192 - 128) * 256 = 16384.
        for (uint32_t i = 0; i < frames * c.channels; ++i) {
            if (q == 1) {
                bytes[i] = 192;
            } else {
                bytes[2 * i] = 0;
                bytes[2 * i + 1] = 64;
            }
        }
        b->unlock(region, length);

        const auto& out = b->devicesamples();
        // A device frame is two 16-bit samples, 4 bytes.
        const size_t outframes = out.size() / 4;
        // Half of an odd rate is rounded down, which costs a little length: 11025 / 2 is 5512
        // frames, or 22048 at four times the rate, just within the tolerance of 2.
        EXPECT_NEAR(static_cast<double>(outframes), 22050.0, 2.0) << c.rate << " Hz";
        const auto* s = reinterpret_cast<const int16_t*>(out.data());
        // The point at 0.99 is the one that catches a lost tail. Both channels are checked, so a
        // mono source has to reach both sides.
        for (double at : {0.5, 0.9, 0.99}) {
            const auto fr = static_cast<size_t>(at * static_cast<double>(outframes));
            EXPECT_NEAR(s[2 * fr], 16384, 200) << c.rate << " Hz at " << at;
            EXPECT_NEAR(s[2 * fr + 1], 16384, 200) << c.rate << " Hz at " << at;
        }
    }
}

TEST_F(Device, UnwrittenPartOfTheRegionStaysSilent) {
    ASSERT_TRUE(plat::openaudio());
    // This is already the device's format, so byte offsets in the region and in the device samples
    // can be compared directly.
    auto b = SoundBuffer::create(plat::pcmformat(2, 44100, 176400), 4000);
    ASSERT_NE(b, nullptr);
    void* region = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(b->lock(&region, &length));
    // The whole region is filled, but unlock() reports only 2000 bytes as written. The bytes on
    // either side of that limit, 1999 and 2000, show that the count decides and not the contents.
    std::fill_n(static_cast<uint8_t*>(region), length, 0x11);
    b->unlock(region, 2000);
    const auto& out = b->devicesamples();
    ASSERT_EQ(out.size(), 4000u);
    EXPECT_EQ(out[1999], 0x11);
    EXPECT_EQ(out[2000], 0);
    EXPECT_EQ(out[3999], 0);
}

// A finished voice still names the chunk it played last; the status must not take that for playing.
TEST_F(Device, StatusIsPlayingExactlyWhileThisBufferSounds) {
    ASSERT_TRUE(plat::openaudio());
    auto a = constant(0.1, 1000);
    auto b = constant(0.5, 1000);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->playing());
    a->play();
    EXPECT_TRUE(a->playing());
    // The flag is masked out, so other status bits may be set without failing the test.
    EXPECT_EQ(a->getstatus() & plat::statusplaying, plat::statusplaying);
    waituntilsilent(*a);
    b->play();  // takes the voice that `a` left
    EXPECT_TRUE(b->playing());
    EXPECT_FALSE(a->playing());

    plat::closeaudio();  // buffers of a closed device are dead
    EXPECT_FALSE(b->playing());
    b->play();
    EXPECT_FALSE(b->playing());
}

TEST_F(Device, ReleasingAPlayingBufferSilencesItAtOnce) {
    ASSERT_TRUE(plat::openaudio());
    auto b = constant(2.0, 3000);
    ASSERT_NE(b, nullptr);
    b->play();
    soundtest::sleepms(200);
    b.reset();
    // The device has to run on after the release. If it were closed at once, the capture would end
    // there and could not show that the buffer itself fell silent.
    soundtest::sleepms(700);
    const Capture c = closeandload();
    // Between 2205 frames (50 ms) and 26460 (0.6 s) may sound. The bounds are wide around the 200
    // ms of play because sleeps and mixing blocks are not exact.
    EXPECT_GT(c.soundingframes(), 44100u / 20);
    EXPECT_LT(c.soundingframes(), 44100u * 6 / 10);  // far less than the two seconds it holds
    EXPECT_GT(c.frames() - c.endofsound(), 44100u * 3 / 10) << "the capture must go on in silence";
}

// SDL_mixer forgets a voice's pan when it finishes: every play must sound with its own pan.
TEST_F(Device, EveryPlaySoundsWithThePanSetForIt) {
    ASSERT_TRUE(plat::openaudio());
    auto b = constant(0.15, 8000);
    ASSERT_NE(b, nullptr);
    const int32_t pans[] = {-10000, 0, 10000, -600};
    for (int32_t pan : pans) {
        b->setpan(pan);
        b->play();
        waituntilsilent(*b);
        // This gap must stay well above the 10 ms that segments() bridges, or neighbouring plays
        // would merge and the count of four runs would fail.
        soundtest::sleepms(60);
    }
    const Capture c = closeandload();
    const auto runs = segments(c);
    ASSERT_EQ(runs.size(), 4u);
    const auto [l0, r0] = runs[0];
    EXPECT_GT(c.energy(0, l0, r0), 0);
    // 8000 * 0.00001 is 0.08, which becomes 0 in a 16-bit sample.
    EXPECT_EQ(c.energy(1, l0, r0), 0);  // −100 dB is below the last bit
    EXPECT_DOUBLE_EQ(c.energy(0, runs[1].first, runs[1].second), c.energy(1, runs[1].first, runs[1].second));
    EXPECT_EQ(c.energy(0, runs[2].first, runs[2].second), 0);
    EXPECT_GT(c.energy(1, runs[2].first, runs[2].second), 0);
    // Energy goes with the square of the amplitude, so the factor is 10 here and not 20: 0.501
    // squared is 0.251, which is -6 dB.
    const double db = 10 * std::log10(c.energy(1, runs[3].first, runs[3].second) / c.energy(0, runs[3].first, runs[3].second));
    EXPECT_NEAR(db, -6.0, 0.1);
}

} // namespace
