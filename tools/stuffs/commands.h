// The `stuffs` archive tool's commands, callable in-process by the tool, the tests and the fuzzer.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace stuffs {

// Exit codes of the tool.
constexpr int exitok = 0;
constexpr int exitfailed = 1;
constexpr int exitusage = 2;

// Runs one command line (without the program name): list, extract, pack or check. Listings go to
// `out`, messages to `err`; returns the exit code. Never throws.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace stuffs
