// The whole program started in broken working directories: for each, the message the player sees (one
// of the game's three texts, or none), the exit code that goes with it (a start-up that cannot go on
// is no success), no crash and no hang. Start-up reaches every file
// here by itself: the main archive, the intro picture, the tune and "Extras.stf", and after the intro
// the title pictures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "badfiles.h"
#include "child.h"
#include "gameassets.h"

namespace {

namespace fs = std::filesystem;

const std::string notfound = "File 'Dorvel.stf' not found.";
const std::string nodisplay = "Could not initialize Direct Draw.";
const std::string failed = "An error has occured.";
const std::string stopped = "dorvel: the game stopped: ";  // the line that says why, after `failed`
const std::string musicfile = "xjiodixdrjo.---";

struct badcase {
    const char* name;
    std::function<void(const fs::path&)> make;  // fills the working directory
    std::string message;                        // the one message expected, or "" for none
    bool endsbyitself;                          // start-up stops the program; otherwise it stays open
    std::function<void(const fs::path&)> after = nullptr;  // checks of the directory after the end
    const char* videodriver = "dummy";
};

void writemain(const fs::path& dir, const std::vector<writers::member>& members) {
    harness::writearchive((dir / "Dorvel.stf").string(), members);
}

void mainwith(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& data) {
    std::vector<writers::member> members = badfiles::mainmembers();
    badfiles::member(members, name).data = data;
    writemain(dir, members);
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t indexof(const std::vector<writers::member>& members, const std::string& name) {
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].name == name)
            return i;
    throw std::out_of_range(name);
}

// A track that cannot play costs the music, not the game: one line on stderr and no message box.
void withoutmusic(const fs::path& d) {
    const std::string err = slurp(d / "stderr.txt");
    EXPECT_NE(err.find("without music"), std::string::npos) << err;
}

const std::vector<badcase>& cases() {
    static const std::vector<badcase> table = {
        {"NoArchive", [](const fs::path&) {}, notfound, true},
        {"EmptyArchive", [](const fs::path& d) { harness::writebytes((d / "Dorvel.stf").string(), {}); }, notfound, true},
        {"ForeignFile",
         [](const fs::path& d) {
             harness::writebytes((d / "Dorvel.stf").string(), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});
         },
         notfound, true},
        {"ArchiveNameIsADirectory", [](const fs::path& d) { fs::create_directory(d / "Dorvel.stf"); }, notfound, true},
        {"TruncatedDirectory",
         [](const fs::path& d) {
             std::vector<uint8_t> bytes = writers::stuff(badfiles::mainmembers());
             bytes.resize(12 + 40 * 3 + 17);
             harness::writebytes((d / "Dorvel.stf").string(), bytes);
         },
         notfound, true},
        {"NegativeEntryCount",
         [](const fs::path& d) {
             std::vector<uint8_t> bytes = writers::stuff(badfiles::mainmembers());
             badfiles::put32(bytes, 8, 0xFFFFFFF0u);
             harness::writebytes((d / "Dorvel.stf").string(), bytes);
         },
         notfound, true},
        {"NoDisplay",
         [](const fs::path& d) { writemain(d, badfiles::mainmembers()); },
         nodisplay, true, nullptr, "nosuchvideodriver"},
        {"IntroPictureRunsPastTheEnd",
         [](const fs::path& d) {
             const auto members = badfiles::mainmembers();
             harness::writebytes((d / "Dorvel.stf").string(),
                                 badfiles::withsize(members, indexof(members, "Vexlor.pcx"), 0x7FFFFFF0u));
         },
         failed, false},
        {"IntroPictureShorterThanAHeader", [](const fs::path& d) { mainwith(d, "Vexlor.pcx", std::vector<uint8_t>(100, 10)); },
         failed, false},
        {"IntroPictureOfWidthZero", [](const fs::path& d) { mainwith(d, "Vexlor.pcx", badfiles::pcxwithbounds(10, 0, 9, 479, 64)); },
         failed, false},
        {"IntroPictureOfNegativeSize",
         [](const fs::path& d) { mainwith(d, "Vexlor.pcx", badfiles::pcxwithbounds(600, 400, 5, 7, 64)); }, failed, false},
        {"IntroPicture65535Square",
         [](const fs::path& d) { mainwith(d, "Vexlor.pcx", badfiles::pcxwithbounds(0, 0, -2, -2, 64)); }, failed, false},
        {"TitlePictureMissingAndOutputTxtUnwritable",
         [](const fs::path& d) {
             std::vector<writers::member> members = badfiles::mainmembers();
             harness::dropmember(members, "title.pcx");
             writemain(d, members);
             fs::create_directory(d / "output.txt");
         },
         failed, false},
        {"TitlePictureMissing",
         [](const fs::path& d) {
             std::vector<writers::member> members = badfiles::mainmembers();
             harness::dropmember(members, "title.pcx");
             writemain(d, members);
         },
         "", false, [](const fs::path& d) { EXPECT_EQ(slurp(d / "output.txt"), "title.pcx\r\n"); }},
        {"TuneIsGarbage", [](const fs::path& d) { mainwith(d, "mid.mid", std::vector<uint8_t>(300, 0xA5)); }, "", false, withoutmusic},
        {"TuneIsEmpty", [](const fs::path& d) { mainwith(d, "mid.mid", {}); }, "", false, withoutmusic},
        {"TuneIsHeaderOnly", [](const fs::path& d) { mainwith(d, "mid.mid", badfiles::headeronlymidi()); }, "", false},
        {"TuneRunsPastTheEnd",
         [](const fs::path& d) {
             const auto members = badfiles::mainmembers();
             harness::writebytes((d / "Dorvel.stf").string(),
                                 badfiles::withsize(members, indexof(members, "mid.mid"), 0x7FFFFFF0u));
         },
         "", false, withoutmusic},
        {"ExtrasIsNotAnArchive",
         [](const fs::path& d) {
             writemain(d, badfiles::mainmembers());
             harness::writebytes((d / "Extras.stf").string(), std::vector<uint8_t>(64, 'x'));
         },
         "", false, withoutmusic},
        {"MusicFileCannotBeCreated",
         [](const fs::path& d) {
             writemain(d, badfiles::mainmembers());
             fs::create_directory(d / musicfile);
         },
         "", false, withoutmusic},
        {"StaleMusicFileIsReplaced",
         [](const fs::path& d) {
             writemain(d, badfiles::mainmembers());
             harness::writebytes((d / musicfile).string(), std::vector<uint8_t>(5000, 0xEE));
         },
         "", false, [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / musicfile)); }},
        {"StaleMusicFilePlaysWhenTheTuneIsMissing",
         [](const fs::path& d) {
             std::vector<writers::member> members = badfiles::mainmembers();
             harness::dropmember(members, "mid.mid");
             writemain(d, members);
             harness::writebytes((d / musicfile).string(), harness::tinymidi());
         },
         "", false,
         [](const fs::path& d) {
             EXPECT_EQ(slurp(d / "output.txt"), "mid.mid\r\n");
             EXPECT_FALSE(fs::exists(d / musicfile));
         }},
        {"TuneMissingAndNoStaleFile",
         [](const fs::path& d) {
             std::vector<writers::member> members = badfiles::mainmembers();
             harness::dropmember(members, "mid.mid");
             writemain(d, members);
         },
         "", false, withoutmusic},
    };
    return table;
}

class BadFilesProcess : public ::testing::TestWithParam<badcase> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dorvel-bad-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    pid_t launch(const char* videodriver) { return harness::launchgame(DORVEL_EXE, dir, videodriver); }
    // The exit code, 128 + signal for a crash, or -1 when the process had not ended in time.
    static int waitfor(pid_t pid, double seconds) { return harness::waitgame(pid, seconds); }
    std::string errors() const { return slurp(dir / "stderr.txt"); }

    fs::path dir;
};

TEST_P(BadFilesProcess, ShowsItsMessageAndEndsCleanly) {
    const badcase& c = GetParam();
    c.make(dir);
    const pid_t pid = launch(c.videodriver);
    int code = -1;
    if (c.endsbyitself) {
        code = waitfor(pid, 30);
    } else {
        // The program stays open, idle after an error or running the intro and title: give it time to
        // reach the title pictures (or its message), then end it as the system would.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.message.empty() ? 4 : 30);
        while (std::chrono::steady_clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0 &&
               (c.message.empty() || errors().find(c.message) == std::string::npos))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the program ended by itself\n" << errors();
        kill(pid, SIGTERM);
        code = waitfor(pid, 30);
    }
    if (code == -1)
        harness::killgame(pid);
    // 4 and 5 for the two start-up failures; an error in a later screen leaves the window open, idle,
    // and the player's close ends the game with 7: an error is never a success.
    const int want = c.message == notfound ? 4 : c.message == nodisplay ? 5 : c.message == failed ? 7 : 0;
    EXPECT_EQ(code, want) << errors();
    const std::string err = errors();
    // Why the game stopped: one line of its own with the reason, only when it did stop.
    const size_t why = err.find(stopped);
    if (c.message == failed) {
        ASSERT_NE(why, std::string::npos) << err;
        EXPECT_EQ(err.find(stopped, why + 1), std::string::npos) << err;
        const std::string line = err.substr(why + stopped.size(), err.find('\n', why) - why - stopped.size());
        if (std::string(c.name).rfind("IntroPicture", 0) == 0)
            EXPECT_NE(line.find("Dorvel.stf"), std::string::npos) << line;
        else
            EXPECT_FALSE(line.empty());
    } else {
        EXPECT_EQ(why, std::string::npos) << err;
    }
    for (const std::string& text : {notfound, nodisplay, failed}) {
        if (text == c.message)
            EXPECT_NE(err.find(text), std::string::npos) << "expected \"" << text << "\"\n" << err;
        else
            EXPECT_EQ(err.find(text), std::string::npos) << "unexpected \"" << text << "\"\n" << err;
    }
    if (c.after)
        c.after(dir);
}

INSTANTIATE_TEST_SUITE_P(Table, BadFilesProcess, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<badcase>& i) { return std::string(i.param.name); });

} // namespace
