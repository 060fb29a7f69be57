// The game as a process: its exit code and its messages when start-up stops it, a clean end with
// the exit routines run on a termination signal, and its music heard on the machine's own mixer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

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

// The game's own music through the mixer and synthesizer this machine has: with the soundfont and the
// synthesizer installed (as the set-up installs them), the title sounds. A mixer that cannot load its
// MIDI synthesizer makes the game say one line and play on in silence; that is a fault here. The
// disk audio driver writes what the device plays to a file; the sound effects are off, so anything
// but silence in it is the music.
TEST_F(ProcessTest, TheTitlePlaysTheMusicWithTheSoundfontAndSynthesizerInstalled) {
    const fs::path capture = dir / "device.raw";
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    const pid_t pid = harness::launchgame(DORVEL_EXE, dir, "dummy",
                                          {"--window", "--no-sound", "--data=" DORVEL_GAME_DIR}, "disk");
    unsetenv("SDL_DISKAUDIOFILE");
    // 44.1 kHz 16-bit stereo: a second of the device's output once the music has started.
    constexpr size_t second = 44100 * 4;
    auto loudsamples = [&] {
        std::ifstream in(capture, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        size_t loud = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
            loud += std::abs(sample) > 300;
        }
        return std::pair{loud, bytes.size()};
    };
    // The synthesizer loads the soundfont first, which takes its time on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::pair<size_t, size_t> heard{0, 0};
    int ended = -1;
    while (std::chrono::steady_clock::now() < deadline && (ended = harness::waitgame(pid, 0)) == -1 &&
           errors().find("playing without music") == std::string::npos) {
        heard = loudsamples();
        if (heard.first > second / 8)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(ended, -1) << "the game ended by itself\n" << errors();
    kill(pid, SIGTERM);
    EXPECT_EQ(waitfor(pid, 20), 0) << errors();
    EXPECT_EQ(errors().find("playing without music"), std::string::npos) << errors();
    EXPECT_GT(heard.first, second / 8) << "of " << heard.second / 2 << " samples the device played, "
                                       << heard.first << " were not silence\n" << errors();
}

} // namespace
