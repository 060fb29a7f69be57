// tStuff::loadwave: the header read at fixed offsets, the derived format, refusals and corrupt sizes.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/stuff.h"
#include "platform/audio/audio.h"
#include "platform/core/file.h"
#include "sound/sound.h"
#include "soundtest.h"

namespace {

using soundtest::putle16;
using soundtest::putle32;

// Checks how a WAV stored in an archive becomes a sound buffer. Tests build a WAV image, often
// patch a header field in place, pack it into test.stf and load it through the archive into the
// buffer of a soundrec. Three outcomes are told apart: true with a buffer, false with none for an
// unusable format or a missing member, and a thrown InOutError when the data can't be read in
// full. The fixture opens audio before a test and closes it afterwards, and pack must run before
// archive is used.
class LoadWave : public soundtest::ScratchDir {
protected:
    void SetUp() override {
        // The base class goes first because it sets the SDL variables that pick the driver and
        // capture file for openaudio.
        ScratchDir::SetUp();
        ASSERT_TRUE(plat::openaudio());
    }
    void TearDown() override {
        // Undo SetUp in reverse: archive and audio are let go before the scratch directory holding
        // test.stf and the capture is removed.
        archive.reset();
        plat::closeaudio();
        ScratchDir::TearDown();
    }
    // May be called repeatedly: test.stf is rewritten and archive replaced, which lets a test loop
    // over its cases.
    void pack(const std::vector<writers::member>& members) {
        soundtest::writearchive("test.stf", members);
        archive = tStuff::create("test.stf");
        ASSERT_NE(archive, nullptr);
    }
    static std::string outputtxt() {
        std::ifstream in("output.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::unique_ptr<tStuff> archive;
};

std::vector<uint8_t> pcm16(size_t frames, uint16_t channels) {
    std::vector<uint8_t> s(frames * channels * 2);
    // Stepping by 7 modulo 256 repeats only after 256 bytes, so swapped or shifted bytes show up
    // in a comparison.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<uint8_t>(i * 7);
    return s;
}

TEST_F(LoadWave, FormatComesFromTheHeaderWithTheRateHighHalfDroppedAndSizesDerived) {
    struct Case {
        const char* what;
        std::vector<uint8_t> member;
        uint16_t channels;
        uint32_t rate;
        uint16_t blockalign, bits;
    };
    std::vector<Case> cases;
    cases.push_back({"16-bit mono 22050", writers::wave(1, 22050, 16, pcm16(2205, 1)), 1, 22050, 2, 16});
    cases.push_back({"16-bit stereo 22050", writers::wave(2, 22050, 16, pcm16(2205, 2)), 2, 22050, 4, 16});
    cases.push_back({"8-bit mono 11025", writers::wave(1, 11025, 8, std::vector<uint8_t>(1100, 128)), 1, 11025, 1, 8});
    {
        // Rate field 88200 is read as its low half, 22664 Hz; the average of 45328 makes q = 2.
        auto m = writers::wave(1, 88200, 16, pcm16(2266, 1));
        // Offset 28 is the average bytes per second: 45328 / 22664 gives 2 bytes a frame, hence 16
        // bits for one channel.
        putle32(m, 28, 45328);
        cases.push_back({"rate field 88200", m, 1, 22664, 2, 16});
    }
    {
        // The bits field says 8, but only the average counts: 44100 bytes a second at 22050 Hz is 16-bit.
        auto m = writers::wave(1, 22050, 8, std::vector<uint8_t>(2000, 128));
        putle32(m, 28, 44100);
        cases.push_back({"bits derived from the average", m, 1, 22050, 2, 16});
    }
    {
        auto m = writers::wave(1, 22050, 16, pcm16(2205, 1));
        putle16(m, 20, 3);  // IEEE float tag: loaded as PCM all the same
        cases.push_back({"format tag 3", m, 1, 22050, 2, 16});
    }
    for (const Case& c : cases) {
        pack({{"s.wav", c.member}});
        soundrec node;
        ASSERT_TRUE(archive->loadwave(node.buffer, "s.wav")) << c.what;
        ASSERT_NE(node.buffer, nullptr) << c.what;
        const plat::PcmFormat& f = node.buffer->format();
        EXPECT_EQ(f.channels, c.channels) << c.what;
        EXPECT_EQ(f.rate, c.rate) << c.what;
        EXPECT_EQ(f.blockalign, c.blockalign) << c.what;
        EXPECT_EQ(f.bitspersample, c.bits) << c.what;
        EXPECT_EQ(node.buffer->size(), c.member.size() - 44) << c.what;
    }
}

TEST_F(LoadWave, SamplesReachTheBufferUnchangedAtTheDeviceFormat) {
    const auto samples = pcm16(441, 2);
    // The leading member keeps s.wav from being the first one, so reading from the wrong member
    // would change the samples; the upper-case name below also checks that lookup ignores case.
    pack({{"first.bin", std::vector<uint8_t>(100, 9)}, {"s.wav", writers::wave(2, 44100, 16, samples)}});
    soundrec node;
    ASSERT_TRUE(archive->loadwave(node.buffer, "S.WAV"));
    EXPECT_EQ(node.buffer->devicesamples(), samples);
}

// Data shorter than one sample frame loads, converts to nothing and plays silence; the rows in a
// format the device cannot take as it is go through the converter with no whole frame to convert.
TEST_F(LoadWave, DataShorterThanOneFrameLoadsAndPlaysSilence) {
    struct Case {
        const char* what;
        uint16_t channels, bits;
        uint32_t rate;
        size_t bytes;
    };
    const Case cases[] = {
        {"4 channels of 32 bits, 5 bytes", 4, 32, 22050, 5},
        {"4 channels of 32 bits, one byte short of a frame", 4, 32, 22050, 15},
        {"stereo 32 bits, the smallest buffer", 2, 32, 44100, 4},
        {"8 channels of 16 bits, 15 bytes", 8, 16, 11025, 15},
        {"stereo 16 bits at the device rate, 4 bytes: one whole frame", 2, 16, 44100, 4},
    };
    for (const Case& c : cases) {
        pack({{"s.wav", writers::wave(c.channels, c.rate, c.bits, std::vector<uint8_t>(c.bytes, 0x55))}});
        soundrec node;
        ASSERT_TRUE(archive->loadwave(node.buffer, "s.wav")) << c.what;
        ASSERT_NE(node.buffer, nullptr) << c.what;
        EXPECT_EQ(node.buffer->size(), c.bytes) << c.what;
        // 4 channels of 32 bits make a 16-byte frame, so 5 or 15 bytes hold none; the last row's 4
        // bytes are exactly one frame and must play.
        const size_t wholeframes = c.bytes / (c.channels * c.bits / 8u);
        EXPECT_EQ(node.buffer->devicesamples().empty(), wholeframes == 0) << c.what;
        node.buffer->play();
        EXPECT_EQ(node.buffer->playing(), wholeframes != 0) << c.what;
        node.buffer->stop();
    }
}

TEST_F(LoadWave, RefusedMembersGiveFalseAndNoBuffer) {
    struct Case {
        const char* what;
        size_t at;
        int width;
        uint32_t value;
    };
    const Case cases[] = {
        {"form type not WAVE", 8, 4, 0x45564157 + 1},  // "XAVE"
        {"form type in lower case", 8, 4, 0x65766177},  // "wave"
        {"no channels", 22, 2, 0},
        {"rate 0", 24, 2, 0},
        {"rate 65536: low half 0", 24, 4, 65536},
        {"average too small: 0 bits", 28, 4, 100},
        {"24 bits", 28, 4, 66150},
    };
    for (const Case& c : cases) {
        // Each row spoils one field of a good mono 22050 Hz file, so the refusal has one cause. An
        // average of 100 gives 100 / 22050 = 0 bytes a frame, and 66150 gives 3, which is 24 bits.
        auto m = writers::wave(1, 22050, 16, pcm16(2205, 1));
        if (c.width == 2)
            putle16(m, c.at, static_cast<uint16_t>(c.value));
        else
            putle32(m, c.at, c.value);
        pack({{"s.wav", m}});
        soundrec node;
        EXPECT_FALSE(archive->loadwave(node.buffer, "s.wav")) << c.what;
        EXPECT_EQ(node.buffer, nullptr) << c.what;
    }
}

TEST_F(LoadWave, MissingMemberIsFalseAndNamedInOutputTxt) {
    pack({{"s.wav", writers::wave(1, 22050, 16, pcm16(100, 1))}});
    soundrec node;
    EXPECT_FALSE(archive->loadwave(node.buffer, "Gone.WAV"));
    EXPECT_EQ(node.buffer, nullptr);
    // The scratch directory starts empty, so this name is the whole file: lower-cased and ended by
    // CR LF.
    EXPECT_EQ(outputtxt(), "gone.wav\r\n");
}

// Another chunk between the format and the data does not move where the size and samples are read.
TEST_F(LoadWave, HeaderIsReadAtFixedOffsetsWhateverChunksItHolds) {
    auto m = writers::wave(1, 22050, 16, {});
    // Keeps the RIFF header (12 bytes) and format chunk (24), so LIST lands at 36, its size 4 at
    // offset 40 and its contents at 44, where the data size and samples are normally found.
    m.resize(36);
    const uint8_t extra[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 1, 2, 3, 4, 'd', 'a', 't', 'a', 8, 0, 0, 0, 5, 6, 7, 8, 9, 10, 11, 12};
    m.insert(m.end(), std::begin(extra), std::end(extra));
    pack({{"s.wav", m}});
    soundrec node;
    ASSERT_TRUE(archive->loadwave(node.buffer, "s.wav"));
    EXPECT_EQ(node.buffer->size(), 4u);  // the LIST chunk's size, read as the data size
}

// A size field the member cannot hold is an input/output error before anything is allocated.
TEST_F(LoadWave, DataSizeBeyondTheMemberOrTheFileIsAnInOutError) {
    struct Case {
        const char* what;
        uint32_t datasize;
        bool followed;  // another member after this one, so the file itself would hold the bytes
    };
    const Case cases[] = {
        {"one byte past the member", 201, true},
        {"4 GiB", 0xffffffffu, false},
        {"2 GiB", 0x80000000u, true},
    };
    for (const Case& c : cases) {
        auto m = writers::wave(1, 22050, 16, pcm16(100, 1));
        // The real data is 200 bytes, so 201 is the smallest size that is too big. With next.bin
        // behind it the file could supply that byte, so the limit has to be the member's own.
        putle32(m, 40, c.datasize);
        std::vector<writers::member> members{{"s.wav", m}};
        if (c.followed)
            members.push_back({"next.bin", std::vector<uint8_t>(4096, 1)});
        pack(members);
        soundrec node;
        EXPECT_THROW(archive->loadwave(node.buffer, "s.wav"), plat::InOutError) << c.what;
        EXPECT_EQ(node.buffer, nullptr) << c.what;
    }
}

TEST_F(LoadWave, MemberRunningPastTheEndOfTheFileIsAnInOutError) {
    auto m = writers::wave(1, 22050, 16, pcm16(100, 1));
    pack({{"s.wav", m}});
    archive.reset();
    // The WAV header stays correct here and only the file is cut short; the archive must still
    // open, so the error comes from loadwave.
    std::filesystem::resize_file("test.stf", std::filesystem::file_size("test.stf") - 10);
    archive = tStuff::create("test.stf");
    ASSERT_NE(archive, nullptr);
    soundrec node;
    EXPECT_THROW(archive->loadwave(node.buffer, "s.wav"), plat::InOutError);
    EXPECT_EQ(node.buffer, nullptr);
}

} // namespace
