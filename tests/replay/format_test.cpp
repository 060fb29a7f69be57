// The recorded-run file on its own: what is written reads back frame for frame, unchanged frames cost
// next to nothing, and every kind of bad file is refused with its own one-line reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "shell/replayfile.h"

namespace {

using namespace replay;

constexpr const char* ours = "1.0";

// A run with every kind of change: the pointer, each button, typed text, keys, long quiet stretches,
// and a hash after every 60th frame.
std::vector<tstep> samplesteps(uint32_t frames) {
    std::vector<tstep> steps;
    tframeinput in;
    for (uint32_t f = 1; f <= frames; ++f) {
        if (f % 7 == 0) {
            in.mousex = static_cast<int32_t>((f * 13) % 640);
            in.mousey = static_cast<int32_t>((f * 5) % 480);
        }
        if (f % 50 == 3)
            in.clicked = !in.clicked;
        if (f % 90 == 4)
            in.enterdown = !in.enterdown;
        if (f % 110 == 5)
            in.escdown = !in.escdown;
        if (f % 40 == 9) {
            in.typed += static_cast<char>('a' + f % 26);
            if (in.typed.size() > 6)
                in.typed.erase(0, 1);
        }
        if (f % 33 == 0)
            in.keys.flip(37 + f % 3);
        if (f % 65 == 0)
            in.keys.flip(17);
        // A quiet stretch longer than one run record holds.
        if (f > 400 && f < 1000)
            in = steps.back().input;
        tstep s{in, std::nullopt};
        if (f % hashinterval == 0)
            s.hash = 0x1234567800000000ull + f;
        steps.push_back(s);
    }
    return steps;
}

std::vector<uint8_t> samplefile(uint32_t frames = 1100) {
    return encode(theader{formatversion, ours, 77}, samplesteps(frames), 0xABCDEFull);
}

TEST(ReplayFile, WhatIsWrittenReadsBackFrameForFrame) {
    for (const uint32_t frames : {0u, 1u, 59u, 60u, 61u, 1100u}) {
        SCOPED_TRACE(frames);
        const std::vector<tstep> steps = samplesteps(frames);
        const trecording r = trecording::parse(encode(theader{formatversion, ours, 0xFEEDFACECAFEBEEFull}, steps, 99), ours);
        EXPECT_EQ(r.header().seed, 0xFEEDFACECAFEBEEFull);
        EXPECT_EQ(r.header().gameversion, ours);
        EXPECT_EQ(r.frames(), frames);
        EXPECT_EQ(r.lasthash(), 99u);
        const std::vector<tstep> back = r.allframes();
        ASSERT_EQ(back.size(), steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            ASSERT_EQ(back[i].input, steps[i].input) << "frame " << i + 1;
            ASSERT_EQ(back[i].hash, steps[i].hash) << "frame " << i + 1;
        }
    }
}

TEST(ReplayFile, TheEncoderHandsOverEverythingUpToEachHash) {
    // The game writes what take() gives after each hash: a file cut there holds every frame so far.
    const std::vector<tstep> steps = samplesteps(1100);
    const std::vector<uint8_t> whole = encode(theader{formatversion, ours, 5}, steps, 0);
    tencoder e(ours, 5);
    std::vector<uint8_t> written = e.take();
    int hashes = 0;
    for (const tstep& s : steps) {
        ASSERT_EQ(e.hashdue(), s.hash.has_value());
        e.frame(s.input, s.hash.value_or(0));
        if (!s.hash)
            continue;
        ++hashes;
        const std::vector<uint8_t> more = e.take();
        written.insert(written.end(), more.begin(), more.end());
        ASSERT_LE(written.size(), whole.size());
        ASSERT_TRUE(std::equal(written.begin(), written.end(), whole.begin()));
        // The last thing handed over is this frame's hash record.
        ASSERT_EQ(written[written.size() - 9], 0x20);
        ASSERT_EQ(written.back(), static_cast<uint8_t>(*s.hash >> 56));
    }
    EXPECT_EQ(hashes, 18);
}

TEST(ReplayFile, QuietFramesCostAlmostNothing) {
    // An hour of frames with nothing changing: a run record per 60 frames and the hash, not snapshots.
    const uint32_t frames = 60 * 60 * 60;
    std::vector<tstep> steps(frames);
    for (uint32_t f = 1; f <= frames; ++f)
        if (f % hashinterval == 0)
            steps[f - 1].hash = f;
    const std::vector<uint8_t> bytes = encode(theader{formatversion, ours, 1}, steps, 0);
    EXPECT_LE(bytes.size(), 24 + (frames / hashinterval) * (2 + 9) + 13);
    // A frame that changes only the pointer costs its tag and four bytes.
    steps[10].input.mousex = 5;
    for (uint32_t f = 11; f < frames; ++f)
        steps[f].input.mousex = 5;
    EXPECT_LE(encode(theader{formatversion, ours, 1}, steps, 0).size(), bytes.size() + 5 + 2);
}

// The header and records of a hand-made file.
struct builder {
    std::vector<uint8_t> b;
    explicit builder(const std::string& version = ours, uint16_t format = formatversion) {
        b.assign(std::begin(filemagic), std::end(filemagic));
        le(format, 2);
        b.push_back(static_cast<uint8_t>(version.size()));
        b.insert(b.end(), version.begin(), version.end());
        le(42, 8);
    }
    builder& le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    builder& bytes(std::initializer_list<int> v) {
        for (int x : v)
            b.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    builder& run(int n) { return bytes({0x10, n}); }
    builder& hash(uint64_t h = 7) { return bytes({0x20}).le(h, 8); }
    builder& end(uint32_t frames, uint64_t h = 7) { return bytes({0xFF}).le(frames, 4).le(h, 8); }
};

std::string refusal(const std::vector<uint8_t>& bytes) {
    try {
        trecording::parse(bytes, ours);
    } catch (const tbadrecording& e) {
        return e.what();
    }
    return "accepted";
}

TEST(ReplayFile, BadFilesAreRefusedWithTheirReason) {
    std::vector<uint8_t> format2 = samplefile();
    format2[8] = 2;
    const std::string text = "Dorvel run, frame 1: mouse at 10, 10\n";
    struct row {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const std::vector<row> rows = {
        {"empty", {}, "not a Dorvel recording"},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), "not a Dorvel recording"},
        {"a PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}, "not a Dorvel recording"},
        {"another format", format2, "a recording in format 2; this game plays format 1"},
        {"another game version", encode(theader{formatversion, "0.9", 1}, samplesteps(100), 0),
         "a recording of Dorvel 0.9; this is Dorvel 1.0"},
        {"a version without characters", builder("").end(0).b, "damaged at byte 10: a game version of 0 characters"},
        {"no end record", builder().run(20).b, "truncated"},
        {"an unknown record", builder().run(2).bytes({0x40}).end(3).b, "damaged at byte 24: unknown record 64"},
        {"a frame with unknown parts", builder().bytes({0x11}).end(1).b, "damaged at byte 22: unknown record 17"},
        {"no hash after frame 60", builder().run(59).bytes({0x00}).end(60).b, "no picture hash after frame 60"},
        {"a run past a hash", builder().run(61).hash().end(61).b, "a run goes past frame 60"},
        {"a hash where none belongs", builder().run(1).hash().end(1).b, "a picture hash after frame 1, which has none"},
        {"a run of nothing", builder().run(0).end(0).b, "a run of no frames"},
        {"unknown buttons", builder().bytes({0x02, 0x09}).end(1).b, "unknown buttons"},
        {"seven typed characters", builder().bytes({0x04, 7, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}).end(1).b,
         "more than six typed characters"},
        {"a change of no keys", builder().bytes({0x08, 0}).end(1).b, "a change of no keys"},
        {"a wrong frame count", builder().run(5).end(6).b, "the end record counts 6 frames, the file holds 5"},
        {"data after the end", builder().run(5).end(5).bytes({0}).b, "data after the end record"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string why = refusal(r.bytes);
        EXPECT_NE(why.find(r.reason), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos);
    }
    // The hand-made files are right apart from what each row breaks.
    EXPECT_EQ(refusal(builder().run(59).bytes({0x00}).hash().run(3).end(63).b), "accepted");
}

TEST(ReplayFile, EveryCutOfAGoodFileIsTruncated) {
    const std::vector<uint8_t> good = samplefile(400);
    ASSERT_EQ(refusal(good), "accepted");
    for (size_t n = sizeof filemagic; n < good.size(); ++n)
        ASSERT_EQ(refusal(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n))), "truncated")
            << "cut after " << n << " bytes";
}

TEST(ReplayFile, FilesThatCannotBeRecordingsAreRefusedBeforeReading) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dorvel-replay-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path huge = dir / "huge.dvr";
    { std::ofstream(huge).put('D'); }
    std::filesystem::resize_file(huge, largestfile + 1);  // sparse: nothing is written
    const std::filesystem::path good = dir / "good.dvr";
    {
        const std::vector<uint8_t> bytes = samplefile();
        std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    const auto loading = [](const std::filesystem::path& p) {
        try {
            trecording::load(p.string(), ours);
        } catch (const tbadrecording& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(loading(dir / "missing.dvr"), "no such file");
    EXPECT_EQ(loading(dir), "not a Dorvel recording (not a file)");
    EXPECT_EQ(loading("/dev/zero"), "not a Dorvel recording (not a file)");
    EXPECT_EQ(loading(huge), "not a Dorvel recording (larger than any recording)");
    EXPECT_EQ(loading(good), "accepted");
    std::filesystem::remove_all(dir);
}

} // namespace
