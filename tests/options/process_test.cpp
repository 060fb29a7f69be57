// The game binary and its command line: --help, --version and mistakes end at once without a window,
// and a broken settings file is told in one line and left as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "slurp.h"

#include "child.h"
#include "gameassets.h"

namespace {

namespace fs = std::filesystem;

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dorvel-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::create_directory(dir / "work");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the game in dir/work with its own config home. With `videodriver` "none" neither video
    // nor audio can start: a program that tried to open a window would say so.
    int run(const std::vector<std::string>& args, const char* videodriver = "none") {
        const pid_t pid = launch(args, videodriver);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t launch(const std::vector<std::string>& args, const char* videodriver) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir((dir / "work").c_str()) != 0)
                _exit(100);
            setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
            setenv("SDL_VIDEODRIVER", videodriver, 1);
            setenv("SDL_AUDIODRIVER", std::string(videodriver) == "none" ? "none" : "dummy", 1);
            if (!std::freopen((dir / "out.txt").c_str(), "w", stdout) || !std::freopen((dir / "err.txt").c_str(), "w", stderr))
                _exit(101);
            std::vector<char*> argv{const_cast<char*>(DORVEL_EXE)};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(DORVEL_EXE, argv.data());
            _exit(102);
        }
        return pid;
    }
    // Starts the game, waits until it has copied its tune out (start-up is done), then ends it the
    // way a desktop session does; its exit code.
    int rununtilmusic(const std::vector<std::string>& args) {
        const pid_t pid = launch(args, "dummy");
        const fs::path music = dir / "work" / "xjiodixdrjo.---";
        for (int i = 0; i < 500 && !fs::exists(music) && harness::waitgame(pid, 0.02) == -1; ++i) {
        }
        const bool started = fs::exists(music);
        kill(pid, SIGTERM);
        const int code = harness::waitgame(pid, 20);
        if (code == -1)
            harness::killgame(pid);
        return started ? code : -2;
    }
    std::string out() const { return slurp(dir / "out.txt"); }
    std::string err() const { return slurp(dir / "err.txt"); }
    bool workempty() const { return fs::is_empty(dir / "work"); }
    fs::path dir;
};

TEST_F(CommandLine, HelpAndVersionPrintAndEndWithoutStartingTheGame) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out().find("Usage: dorvel [OPTIONS]"), std::string::npos) << out();
    EXPECT_EQ(err(), "");
    EXPECT_EQ(run({"--version", "--window"}), 0);
    EXPECT_EQ(out().rfind("dorvel ", 0), 0u) << out();
    EXPECT_EQ(err(), "");
    EXPECT_TRUE(workempty());
    EXPECT_FALSE(fs::exists(dir / "config"));
}

TEST_F(CommandLine, HelpAndVersionThatCannotBeWrittenAreNoSuccess) {
    // Standard output a full disk, or closed: one line on stderr and exit code 8.
    for (const bool closed : {false, true}) {
        for (const char* what : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(what) + (closed ? " >&-" : " >/dev/full"));
            const pid_t pid = fork();
            if (pid == 0) {
                if (!std::freopen((dir / "err.txt").c_str(), "w", stderr))
                    _exit(101);
                if (closed)
                    close(STDOUT_FILENO);
                else if (!std::freopen("/dev/full", "w", stdout))
                    _exit(101);
                execl(DORVEL_EXE, DORVEL_EXE, what, static_cast<char*>(nullptr));
                _exit(102);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 8);
            const std::string said = err();
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_EQ(said.rfind("dorvel: cannot write to standard output: ", 0), 0u) << said;
        }
    }
}

TEST_F(CommandLine, MistakesPrintTheUsageOnStandardErrorAndEndWithTwo) {
    for (const char* bad : {"--nonsense", "--vsync=sometimes", "--sound-volume=1000", "extra"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(run({bad}), 2);
        EXPECT_EQ(out(), "");
        EXPECT_NE(err().find("Usage: dorvel"), std::string::npos) << err();
    }
    EXPECT_TRUE(workempty());
}

TEST_F(CommandLine, BrokenSettingsFileIsToldInOneLineAndLeftAsItWas) {
    fs::create_directories(dir / "config" / "dorvel");
    const fs::path ini = dir / "config" / "dorvel" / "dorvel.ini";
    { std::ofstream(ini) << "display = upside-down\n"; }
    // Without an archive the game stops at once with its own message and code, after the settings
    // were read.
    EXPECT_EQ(run({}, "dummy"), 4);
    std::istringstream lines(err());
    std::vector<std::string> said;
    for (std::string l; std::getline(lines, l);)
        said.push_back(l);
    ASSERT_EQ(said.size(), 2u) << err();
    EXPECT_NE(said[0].find(ini.string()), std::string::npos) << said[0];
    EXPECT_EQ(said[1], "File 'Dorvel.stf' not found.");
    EXPECT_EQ(slurp(ini), "display = upside-down\n");
}

TEST_F(CommandLine, AKeyBindingTheGameCannotTakeIsToldOnceAndTheFileStaysAsItWas) {
    fs::create_directories(dir / "config" / "dorvel");
    const fs::path ini = dir / "config" / "dorvel" / "dorvel.ini";
    const std::string text = "[keys]\njump = Up, Bogus\nleft = Right\nleave = Q\n";
    { std::ofstream(ini) << text; }
    EXPECT_EQ(run({}, "dummy"), 4);
    std::istringstream lines(err());
    std::vector<std::string> said;
    for (std::string l; std::getline(lines, l);)
        said.push_back(l);
    ASSERT_EQ(said.size(), 3u) << err();
    EXPECT_EQ(said[0].rfind("dorvel: keys: jump", 0), 0u) << said[0];
    EXPECT_EQ(said[1].rfind("dorvel: keys: left", 0), 0u) << said[1];
    EXPECT_EQ(said[2], "File 'Dorvel.stf' not found.");
    EXPECT_EQ(slurp(ini), text);
}

TEST_F(CommandLine, DataFolderFromTheFileOrTheCommandLineTheCommandLineWinning) {
    const fs::path data = dir / "data";
    fs::create_directory(data);
    harness::writearchive((data / "Dorvel.stf").string(), harness::mainmembers());
    fs::create_directories(dir / "config" / "dorvel");
    const fs::path ini = dir / "config" / "dorvel" / "dorvel.ini";

    { std::ofstream(ini) << "data = " << data.string() << "\n"; }
    EXPECT_EQ(rununtilmusic({}), 0) << err();
    EXPECT_EQ(err(), "");

    { std::ofstream(ini) << "data = " << (dir / "elsewhere").string() << "\n"; }
    EXPECT_EQ(rununtilmusic({"--data=" + data.string()}), 0) << err();
    EXPECT_EQ(err(), "");
    // The archive stayed where it was; nothing was written next to it, and the file is unchanged.
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator{}), 1);
    EXPECT_EQ(slurp(ini), "data = " + (dir / "elsewhere").string() + "\n");
}

} // namespace
