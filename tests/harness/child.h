// The game binary as a child process, for tests of what a player meets when it starts and ends.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace harness {

// Starts `exe` with `dir` as its working directory under the given video and audio drivers (SDL's
// dummy audio driver unless told), its stderr going to dir/stderr.txt; with arguments, its stdout to
// dir/stdout.txt.
pid_t launchgame(const std::string& exe, const std::filesystem::path& dir, const char* videodriver = "dummy",
                 const std::vector<std::string>& args = {}, const char* audiodriver = "dummy");

// Waits up to `seconds` for the child: its exit code, 128 + the signal for a crash, or -1 when it
// is still running (it is left running).
int waitgame(pid_t pid, double seconds);

// Ends a child that is still running and reaps it.
void killgame(pid_t pid);

} // namespace harness
