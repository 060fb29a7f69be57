// A private scratch working directory for the fuzz targets: lookups and extraction write files there.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzsupport {

inline std::string& scratchdir() {
    static std::string dir;
    return dir;
}

// Makes a fresh directory under $TMPDIR (or /tmp), works in it, and removes it at a normal exit.
inline void enterscratchdir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorvel-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0)
        std::abort();
    scratchdir() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratchdir(), ignored);
    });
}

} // namespace fuzzsupport
