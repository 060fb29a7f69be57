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

// Used both to write and to read, so a version mismatch arises only where a test asks for one. Its
// three characters also fix the header at 30 bytes, which the byte offsets and size limits below
// rely on.
constexpr const char* ours = "1.0";

// A run with every kind of change: the pointer, each button, typed text, keys, long quiet stretches,
// and the hashes after every 60th frame.
std::vector<tstep> samplesteps(uint32_t frames) {
    std::vector<tstep> steps;
    tframeinput in;
    // Frames count from 1, so frame f ends up in steps[f - 1].
    for (uint32_t f = 1; f <= frames; ++f) {
        if (f % 7 == 0) {
            in.mousex = static_cast<int32_t>((f * 13) % 640);
            in.mousey = static_cast<int32_t>((f * 5) % 480);
        }
        // Each change has its own period and offset, so they mostly fall on different frames: the
        // click flips at frames 3, 53 and 103, Enter at 4 and 94, Esc at 5 and 115.
        if (f % 50 == 3)
            in.clicked = !in.clicked;
        if (f % 90 == 4)
            in.enterdown = !in.enterdown;
        if (f % 110 == 5)
            in.escdown = !in.escdown;
        // The first letter is 'j' at frame 9. Dropping the oldest keeps the text at six
        // characters, the most a file may hold.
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
        // Frames 401 to 999 all carry frame 400's input, because the copy above undoes whatever
        // this pass of the loop changed.
        tstep s{in, std::nullopt};
        // The frame number makes each hash different, and the two top bytes, 0x12 and 0x87, tell
        // the state's hash from the picture's.
        if (f % hashinterval == 0)
            s.checks = tchecks{0x1234567800000000ull + f, 0x8765432100000000ull + f};
        steps.push_back(s);
    }
    return steps;
}

std::vector<uint8_t> samplefile(uint32_t frames = 1100) {
    return encode(theader{formatversion, ours, 77, 0xDA7A}, samplesteps(frames), {0xABCDEFull, 0xFEDCBAull});
}

TEST(ReplayFile, WhatIsWrittenReadsBackFrameForFrame) {
    // No frames at all, one frame, the frames just before, on and after the first hash, and a run
    // long enough to include the quiet stretch.
    for (const uint32_t frames : {0u, 1u, 59u, 60u, 61u, 1100u}) {
        SCOPED_TRACE(frames);
        const std::vector<tstep> steps = samplesteps(frames);
        // Seed and digest fill all eight bytes, so a value cut short or read in the wrong byte
        // order would show.
        const trecording r = trecording::parse(
            encode(theader{formatversion, ours, 0xFEEDFACECAFEBEEFull, 0x0123456789ABCDEFull}, steps, {98, 99}), ours);
        EXPECT_EQ(r.header().seed, 0xFEEDFACECAFEBEEFull);
        EXPECT_EQ(r.header().datadigest, 0x0123456789ABCDEFull);
        EXPECT_EQ(r.header().gameversion, ours);
        EXPECT_EQ(r.frames(), frames);
        EXPECT_EQ(r.last(), (tchecks{98, 99}));
        const std::vector<tstep> back = r.allframes();
        // Must hold before the loop, which indexes both lists by the same number.
        ASSERT_EQ(back.size(), steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            ASSERT_EQ(back[i].input, steps[i].input) << "frame " << i + 1;
            ASSERT_EQ(back[i].checks, steps[i].checks) << "frame " << i + 1;
        }
    }
}

TEST(ReplayFile, TheEncoderHandsOverEverythingUpToEachHash) {
    // The game writes what take() gives after each hash: a file cut there holds every frame so far.
    const std::vector<tstep> steps = samplesteps(1100);
    const std::vector<uint8_t> whole = encode(theader{formatversion, ours, 5, 6}, steps, {});
    tencoder e(ours, 5, 6);
    // The first take() comes before any frame and gives the header; each later one gives only what
    // was added since, so the pieces joined must equal the start of the whole file.
    std::vector<uint8_t> written = e.take();
    int hashes = 0;
    for (const tstep& s : steps) {
        // Asked before the frame is handed in, since the answer says whether that frame needs its
        // hashes.
        ASSERT_EQ(e.hashdue(), s.checks.has_value());
        e.frame(s.input, s.checks.value_or(tchecks{}));
        if (!s.checks)
            continue;
        ++hashes;
        const std::vector<uint8_t> more = e.take();
        written.insert(written.end(), more.begin(), more.end());
        // The comparison below walks as many bytes of `whole` as were written, so the length has
        // to be checked first.
        ASSERT_LE(written.size(), whole.size());
        ASSERT_TRUE(std::equal(written.begin(), written.end(), whole.begin()));
        // The last thing handed over is this frame's hash record: its tag, the state's, the picture's.
        ASSERT_EQ(written[written.size() - 17], 0x20);
        // Hashes are stored low byte first. Of the 17 bytes, the tag is followed by eight for the
        // state, whose highest byte is therefore ninth from the end, and eight for the picture,
        // whose highest byte is the very last.
        ASSERT_EQ(written[written.size() - 9], static_cast<uint8_t>(s.checks->state >> 56));
        ASSERT_EQ(written.back(), static_cast<uint8_t>(s.checks->picture >> 56));
    }
    // 1100 frames at one hash per 60 make 18; the last 20 frames have none.
    EXPECT_EQ(hashes, 18);
}

TEST(ReplayFile, QuietFramesCostAlmostNothing) {
    // An hour of frames with nothing changing: a run record per 60 frames and the hashes, not snapshots.
    const uint32_t frames = 60 * 60 * 60;
    std::vector<tstep> steps(frames);
    for (uint32_t f = 1; f <= frames; ++f)
        if (f % hashinterval == 0)
            steps[f - 1].checks = tchecks{f, f};
    const std::vector<uint8_t> bytes = encode(theader{formatversion, ours, 1, 2}, steps, {});
    // The header takes 30 bytes, each 60 frames a run record of 2 and a hash record of 17, and the
    // end record 21 (tag, four bytes of count, two hashes). For 216000 frames that is at most
    // 68451 bytes.
    EXPECT_LE(bytes.size(), 30 + (frames / hashinterval) * (2 + 17) + 21);
    // A frame that changes only the pointer costs its tag and four bytes.
    steps[10].input.mousex = 5;
    // The pointer has to stay at 5 from then on, or the next frame would be a second change.
    for (uint32_t f = 11; f < frames; ++f)
        steps[f].input.mousex = 5;
    // Five bytes for the changed frame, and two because it splits a run: frames 1 to 10 and 12 to
    // 60 now need a record each.
    EXPECT_LE(encode(theader{formatversion, ours, 1, 2}, steps, {}).size(), bytes.size() + 5 + 2);
}

// The header and records of a hand-made file.
struct builder {
    std::vector<uint8_t> b;
    // An empty version or a foreign format can be passed in to spoil the header while the rest
    // stays well formed.
    explicit builder(const std::string& version = ours, uint16_t format = formatversion) {
        b.assign(std::begin(filemagic), std::end(filemagic));
        le(format, 2);
        b.push_back(static_cast<uint8_t>(version.size()));
        b.insert(b.end(), version.begin(), version.end());
        le(42, 8);    // seed
        le(4242, 8);  // data digest
    }
    // Appends the low n bytes of v, lowest first: le(300, 2) adds 0x2C, 0x01. Returning the
    // builder lets records be chained.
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
    // Frames without a change, their number in a single byte.
    builder& run(int n) { return bytes({0x10, n}); }
    // One value serves as both the state's and the picture's hash, as parsing alone has no game to
    // compare them with.
    builder& hash(uint64_t h = 7) { return bytes({0x20}).le(h, 8).le(h, 8); }
    // The count is given by the caller and not derived from the records, so a row can make it
    // wrong.
    builder& end(uint32_t frames, uint64_t h = 7) { return bytes({0xFF}).le(frames, 4).le(h, 8).le(h, 8); }
};

// Catches only tbadrecording; an exception of another type escapes and fails the test.
std::string refusal(const std::vector<uint8_t>& bytes) {
    try {
        trecording::parse(bytes, ours);
    } catch (const tbadrecording& e) {
        return e.what();
    }
    return "accepted";
}

TEST(ReplayFile, BadFilesAreRefusedWithTheirReason) {
    std::vector<uint8_t> format1 = samplefile();
    // The format number follows the eight magic bytes, low byte first, so byte 8 alone changes it.
    format1[8] = 1;
    std::vector<uint8_t> format3 = samplefile();
    format3[8] = 3;
    const std::string text = "Dorvel run, frame 1: mouse at 10, 10\n";
    struct row {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // With a header of 30 bytes the first record starts at byte 30. After run(2), which takes two
    // bytes, the unknown tag 0x40 is at byte 32 and is reported in decimal as 64. The version's
    // length is byte 10.
    const std::vector<row> rows = {
        {"empty", {}, "not a Dorvel recording"},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), "not a Dorvel recording"},
        {"a PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}, "not a Dorvel recording"},
        // Made by another version: said so, never taken for a damaged file or a run out of step.
        {"an earlier format", format1,
         "made by an earlier version of Dorvel (recording format 1), which this Dorvel 1.0 cannot check"},
        {"a later format", format3,
         "made by a later version of Dorvel (recording format 3), which this Dorvel 1.0 cannot check"},
        {"another game version", encode(theader{formatversion, "0.9", 1, 2}, samplesteps(100), {}),
         "made by Dorvel 0.9, which this Dorvel 1.0 cannot check"},
        {"a version without characters", builder("").end(0).b, "damaged at byte 10: a game version of 0 characters"},
        {"no end record", builder().run(20).b, "truncated"},
        {"an unknown record", builder().run(2).bytes({0x40}).end(3).b, "damaged at byte 32: unknown record 64"},
        {"a frame with unknown parts", builder().bytes({0x11}).end(1).b, "damaged at byte 30: unknown record 17"},
        {"no hashes after frame 60", builder().run(59).bytes({0x00}).end(60).b, "no hashes after frame 60"},
        {"a run past the hashes", builder().run(61).hash().end(61).b, "a run goes past frame 60"},
        {"hashes where none belong", builder().run(1).hash().end(1).b, "hashes after frame 1, which has none"},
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
        // A row may name only part of the message, so the reason is searched for within it.
        EXPECT_NE(why.find(r.reason), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos);
    }
    // The hand-made files are right apart from what each row breaks.
    EXPECT_EQ(refusal(builder().run(59).bytes({0x00}).hash().run(3).end(63).b), "accepted");
}

TEST(ReplayFile, EveryCutOfAGoodFileIsTruncated) {
    const std::vector<uint8_t> good = samplefile(400);
    ASSERT_EQ(refusal(good), "accepted");
    // Cuts start at the full magic, since anything shorter cannot be told from a foreign file and
    // gets another reason. The last cut lacks a single byte.
    for (size_t n = sizeof filemagic; n < good.size(); ++n)
        ASSERT_EQ(refusal(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n))), "truncated")
            << "cut after " << n << " bytes";
}

TEST(ReplayFile, FilesThatCannotBeRecordingsAreRefusedBeforeReading) {
    // The process number keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dorvel-replay-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path huge = dir / "huge.dvr";
    { std::ofstream(huge).put('D'); }
    // One byte over the limit, the smallest size that must be refused.
    std::filesystem::resize_file(huge, largestfile + 1);  // sparse: nothing is written
    const std::filesystem::path good = dir / "good.dvr";
    {
        const std::vector<uint8_t> bytes = samplefile();
        std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    // Does what refusal() does, but through load(), which takes a path and can turn a file down
    // for its kind or size.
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
    // A device that never runs out of bytes: reading it to the end before looking at its kind
    // would not finish.
    EXPECT_EQ(loading("/dev/zero"), "not a Dorvel recording (not a file)");
    EXPECT_EQ(loading(huge), "not a Dorvel recording (larger than any recording)");
    EXPECT_EQ(loading(good), "accepted");
    // Reached even after a failed check, because the EXPECT checks above do not leave the test.
    std::filesystem::remove_all(dir);
}

} // namespace
