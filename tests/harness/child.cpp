// Starting, waiting for and stopping the game as a child process.
#include "child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace harness {

// Forks a child that moves into dir, redirects its output and becomes the game through execv,
// while the parent gets the pid back at once. That pid goes to waitgame, which polls and reaps, or
// to killgame, which ends the process by force and reaps it. Once waitgame has returned anything
// but -1 the pid is spent and must not reach killgame, since the system may reuse the number.
pid_t launchgame(const std::string& exe, const std::filesystem::path& dir, const char* videodriver,
                 const std::vector<std::string>& args, const char* audiodriver) {
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string out = (dir / "stdout.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
        // From here relative paths resolve inside dir, so exe and dir need to be absolute for the
        // freopen and execv below.
        if (chdir(dir.c_str()) != 0)
            _exit(100);
        setenv("SDL_VIDEODRIVER", videodriver, 1);
        setenv("SDL_AUDIODRIVER", audiodriver, 1);
        const std::string err = (dir / "stderr.txt").string();
        if (freopen(err.c_str(), "w", stderr) == nullptr)
            _exit(101);
        if (!args.empty() && freopen(out.c_str(), "w", stdout) == nullptr)
            _exit(101);
        execv(exe.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, and 100, 101 or 102 tells waitgame's caller which step failed.
        _exit(102);
    }
    return pid;
}

int waitgame(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // WNOHANG makes waitpid return 0 while the child runs. A child killed by SIGSEGV, signal
        // 11, yields 139.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

void killgame(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace harness
