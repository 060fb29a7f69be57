// Recorded runs through the game's own command line: a recording is written beside an earlier one
// without touching it until the end, then plays back and times itself; files that cannot be played or
// were made by another version end the game with one line and exit code 2, a run out of step with
// exit code 3. The shipped run plays in step on archives whose every picture has other colours, as
// another build's may, and is still caught out of step when its input is changed.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "archive/stuff.h"
#include "child.h"
#include "gameassets.h"
#include "shell/options.h"
#include "shell/replayfile.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> bytesof(const fs::path& p) {
    const std::string s = slurp(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

class ReplayProcess : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dorvel-rec-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        harness::writearchive((dir / "Dorvel.stf").string(), harness::mainmembers());
    }
    void TearDown() override { fs::remove_all(dir); }

    struct result {
        int code;
        std::string out, err;
    };
    result run(const std::vector<std::string>& args, double seconds = 60) {
        const pid_t pid = harness::launchgame(DORVEL_EXE, dir, "dummy", args);
        int code = harness::waitgame(pid, seconds);
        if (code == -1)
            harness::killgame(pid);
        return {code, slurp(dir / "stdout.txt"), slurp(dir / "stderr.txt")};
    }
    // Waits (up to 30 s) until the recording in progress has written `bytes` to its part file.
    void waitforpart(const std::string& name, uintmax_t bytes) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline &&
               (!fs::exists(dir / name) || fs::file_size(dir / name) < bytes))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }

    fs::path dir;
};

TEST_F(ReplayProcess, ARecordingReplacesTheEarlierOneOnlyAtTheEndThenPlaysBackAndTimesItself) {
    const std::vector<uint8_t> earlier = {'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'r', 'u', 'n'};
    write("run.dvr", earlier);
    const pid_t pid = harness::launchgame(DORVEL_EXE, dir, "dummy", {"--window", "--record=run.dvr"});
    // Written as the run goes: a few seconds of frames reach the disk while the game runs.
    waitforpart("run.dvr.part", 200);
    ASSERT_GE(fs::file_size(dir / "run.dvr.part"), 200u);
    EXPECT_EQ(bytesof(dir / "run.dvr"), earlier);
    kill(pid, SIGTERM);
    ASSERT_EQ(harness::waitgame(pid, 30), 0);
    EXPECT_FALSE(fs::exists(dir / "run.dvr.part"));
    const replay::trecording rec = replay::trecording::parse(bytesof(dir / "run.dvr"), dorvelversion);
    ASSERT_GE(rec.frames(), 120u);

    const result timed = run({"--timedemo=run.dvr"});
    EXPECT_EQ(timed.code, 0) << timed.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(timed.out, m,
                                  std::regex(R"(timedemo: (\d+) frames, (\d+\.\d\d) s, (\d+\.\d) frames a second, (\d+\.\d\d\d) ms CPU a frame\n)")))
        << timed.out;
    EXPECT_EQ(std::stoul(m[1].str()), rec.frames());
    EXPECT_GT(std::stod(m[3].str()), 0.0);
    EXPECT_EQ(timed.err.find("out of step"), std::string::npos) << timed.err;

    const result played = run({"--window", "--play", "run.dvr"});
    EXPECT_EQ(played.code, 0) << played.err;
    EXPECT_EQ(played.out.find("timedemo"), std::string::npos);

    // The same run with its first picture hash changed, and with its first state hash changed.
    std::vector<replay::tstep> steps = rec.allframes();
    steps[59].checks->picture ^= 1;
    write("badpicture.dvr", replay::encode(rec.header(), steps, rec.last()));
    steps = rec.allframes();
    steps[59].checks->state ^= 1;
    write("badstate.dvr", replay::encode(rec.header(), steps, rec.last()));
    const std::vector<uint8_t> good = bytesof(dir / "run.dvr");
    write("half.dvr", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
    write("old.dvr", replay::encode(replay::theader{replay::formatversion, "0.9", 1, rec.header().datadigest}, steps, {}));
    // The same game version's file marked as the earlier format.
    std::vector<uint8_t> format1 = good;
    format1[8] = 1;
    write("format1.dvr", format1);
    const std::string text = "just some text\n";
    write("text.dvr", std::vector<uint8_t>(text.begin(), text.end()));

    struct row {
        std::vector<std::string> args;
        int code;
        std::string line;
    };
    const std::vector<row> rows = {
        {{"--play=text.dvr"}, 2, "dorvel: text.dvr: not a Dorvel recording\n"},
        {{"--timedemo=half.dvr"}, 2, "dorvel: half.dvr: truncated\n"},
        {{"--play=old.dvr"}, 2,
         "dorvel: old.dvr: made by Dorvel 0.9, which this Dorvel " + std::string(dorvelversion) + " cannot check\n"},
        {{"--timedemo=format1.dvr"}, 2,
         "dorvel: format1.dvr: made by an earlier version of Dorvel (recording format 1), which this Dorvel " +
             std::string(dorvelversion) + " cannot check\n"},
        {{"--play=missing.dvr"}, 2, "dorvel: missing.dvr: no such file\n"},
        {{"--record=nowhere/run.dvr"}, 2, "dorvel: nowhere/run.dvr.part: cannot record: No such file or directory\n"},
        {{"--play=badpicture.dvr"}, 3, "dorvel: badpicture.dvr: out of step at frame 60: the picture differs from the recording\n"},
        {{"--play=badstate.dvr"}, 3,
         "dorvel: badstate.dvr: out of step at frame 60: the game's state differs from the recording\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args.front());
        const result res = run(r.args);
        EXPECT_EQ(res.code, r.code);
        EXPECT_EQ(res.err, r.line);
    }
}

TEST_F(ReplayProcess, AFileOfThePartsNameIsNeverWrittenOver) {
    write("run.dvr.part", {'m', 'i', 'n', 'e'});
    const result res = run({"--record=run.dvr"});
    EXPECT_EQ(res.code, 2);
    EXPECT_EQ(res.err, "dorvel: run.dvr.part: cannot record: already exists\n");
    EXPECT_EQ(slurp(dir / "run.dvr.part"), "mine");
}

TEST_F(ReplayProcess, WithoutTheArchiveRecordingAndPlaybackEndAsTheGameDoes) {
    // A recording to play first, made while the archive is there.
    const pid_t pid = harness::launchgame(DORVEL_EXE, dir, "dummy", {"--record=run.dvr"});
    waitforpart("run.dvr.part", 100);
    kill(pid, SIGTERM);
    ASSERT_EQ(harness::waitgame(pid, 30), 0);
    ASSERT_TRUE(fs::exists(dir / "run.dvr"));

    fs::remove(dir / "Dorvel.stf");
    for (const char* option : {"--play=run.dvr", "--timedemo=run.dvr", "--record=new.dvr"}) {
        SCOPED_TRACE(option);
        const result res = run({option});
        EXPECT_EQ(res.code, 4);
        EXPECT_NE(res.err.find("File 'Dorvel.stf' not found."), std::string::npos) << res.err;
        EXPECT_EQ(res.err.find("out of step"), std::string::npos) << res.err;
        EXPECT_EQ(res.out.find("timedemo"), std::string::npos) << res.out;
    }
    EXPECT_FALSE(fs::exists(dir / "new.dvr"));
    EXPECT_FALSE(fs::exists(dir / "new.dvr.part"));
}

TEST_F(ReplayProcess, ARecordingThatCannotTakeItsNameEndsWithExitCodeSixAndKeepsTheRun) {
    fs::create_directories(dir / "taken.dvr");  // a folder holds the name: the rename is refused
    const pid_t pid = harness::launchgame(DORVEL_EXE, dir, "dummy", {"--record=taken.dvr"});
    waitforpart("taken.dvr.part", 100);
    kill(pid, SIGTERM);
    EXPECT_EQ(harness::waitgame(pid, 30), 6);
    const std::string err = slurp(dir / "stderr.txt");
    EXPECT_EQ(err.rfind("dorvel: taken.dvr: recording not saved: ", 0), 0u) << err;
    EXPECT_NE(err.find("the run stays in taken.dvr.part"), std::string::npos) << err;
    // The whole run, end record and all, is in the part file: it plays.
    EXPECT_NO_THROW(replay::trecording::parse(bytesof(dir / "taken.dvr.part"), dorvelversion));
}

#ifdef DORVEL_SHIPPED_RUN
// Another build draws the archives with its own Cairo, pixman and fonts: every picture may differ in
// its colours, no size does. Here every picture's palette is changed in a copy of this build's
// archives.
TEST_F(ReplayProcess, TheShippedRunPlaysInStepOnArchivesDrawnOtherwiseAndADesyncIsStillCaught) {
    for (const char* name : {"Dorvel.stf", "Extras.stf"}) {
        const fs::path from = fs::path(DORVEL_GAME_DIR) / name;
        std::vector<uint8_t> bytes = bytesof(from);
        const std::unique_ptr<tStuff> archive = tStuff::create(from.string());
        ASSERT_TRUE(archive) << from;
        int32_t pictures = 0;
        for (const tStuff::entry& e : archive->directory) {
            if (!tStuff::entryname(e).ends_with(".pcx"))
                continue;
            // A picture member ends with its 768-byte palette.
            for (int32_t at = e.offset + e.size - 768; at < e.offset + e.size; ++at)
                bytes[static_cast<size_t>(at)] ^= 0x2A;
            ++pictures;
        }
        EXPECT_GE(pictures, 6) << name;
        write(name, bytes);
    }
    const std::string note = ": made with other game data: the game's course is checked, its pictures are not\n";
    write("threelevels.dvr", bytesof(DORVEL_SHIPPED_RUN));
    const replay::trecording rec = replay::trecording::parse(bytesof(DORVEL_SHIPPED_RUN), dorvelversion);
    const result played = run({"--timedemo=threelevels.dvr"}, 600);
    EXPECT_EQ(played.code, 0) << played.err;
    EXPECT_EQ(played.err, "dorvel: threelevels.dvr" + note);
    EXPECT_NE(played.out.find("timedemo: " + std::to_string(rec.frames()) + " frames, "), std::string::npos) << played.out;

    // Left held as well as Right for a second of riding, from the first frame after 2000 with Right
    // held: the rider goes its own way.
    std::vector<replay::tstep> steps = rec.allframes();
    constexpr uint8_t vkleft = 37, vkright = 39;
    size_t from = 2000;
    while (from < steps.size() && !steps[from].input.keys[vkright])
        ++from;
    ASSERT_LT(from + replay::hashinterval, steps.size());
    for (size_t f = from; f < from + replay::hashinterval; ++f)
        steps[f].input.keys[vkleft] = true;
    write("changed.dvr", replay::encode(rec.header(), steps, rec.last()));
    const result changed = run({"--timedemo=changed.dvr"}, 600);
    EXPECT_EQ(changed.code, 3) << changed.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(changed.err, m,
                                 std::regex("dorvel: changed\\.dvr" + note + "dorvel: changed\\.dvr: out of step at frame (\\d+): "
                                            "the game's state differs from the recording\n")))
        << changed.err;
    const size_t caught = std::stoul(m[1].str());
    EXPECT_EQ(caught % replay::hashinterval, 0u);
    EXPECT_GT(caught, from);
    EXPECT_LE(caught, from + 2 * replay::hashinterval);
    EXPECT_EQ(changed.out, "");
}
#endif

} // namespace
