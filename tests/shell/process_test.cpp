// The game as a process: its exit code and its messages when start-up stops it, and a clean end
// with the exit routines run on a termination signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "child.h"
#include "gameassets.h"

namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dorvel-proc-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    pid_t launch() { return harness::launchgame(DORVEL_EXE, dir); }
    // Waits up to `seconds` for the process; -1 when it did not end by itself (it is then killed).
    int waitfor(pid_t pid, double seconds) {
        const int code = harness::waitgame(pid, seconds);
        if (code == -1)
            harness::killgame(pid);
        return code;
    }
    std::string errors() const {
        std::ifstream in(dir / "stderr.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

// A start-up that cannot go on is no success: the message, and an exit code of its own.
TEST_F(ProcessTest, MissingOrForeignArchiveEndsWithTheMessageAndExitCodeFour) {
    EXPECT_EQ(waitfor(launch(), 20), 4);
    EXPECT_NE(errors().find("File 'Dorvel.stf' not found."), std::string::npos) << errors();

    harness::writebytes((dir / "Dorvel.stf").string(), std::vector<uint8_t>(100, 'Z'));
    EXPECT_EQ(waitfor(launch(), 20), 4);
    EXPECT_NE(errors().find("File 'Dorvel.stf' not found."), std::string::npos) << errors();
}

TEST_F(ProcessTest, ADisplayThatCannotBeOpenedEndsWithTheMessageAndExitCodeFive) {
    harness::writearchive((dir / "Dorvel.stf").string(), harness::mainmembers());
    EXPECT_EQ(waitfor(harness::launchgame(DORVEL_EXE, dir, "no-such-video-driver"), 20), 5);
    EXPECT_NE(errors().find("Could not initialize Direct Draw."), std::string::npos) << errors();
}

TEST_F(ProcessTest, TerminationSignalEndsTheGameCleanlyWithExitCodeZero) {
    harness::writearchive((dir / "Dorvel.stf").string(), harness::mainmembers());
    const pid_t pid = launch();
    const fs::path music = dir / "xjiodixdrjo.---";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(music) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(music)) << errors();
    kill(pid, SIGTERM);
    EXPECT_EQ(waitfor(pid, 20), 0);
    EXPECT_FALSE(fs::exists(music));
    EXPECT_EQ(errors().find("An error has occured."), std::string::npos) << errors();
}

} // namespace
