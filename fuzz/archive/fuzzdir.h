// Shared by the fuzz targets: a private scratch working directory (lookups and extraction write files
// there), the picture size a PCX header declares, and running a step that may meet corrupt input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/file.h"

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

// The pixel count of the bounds a PCX header declares; `header` points at the member's first byte
// and at least 12 bytes must follow it.
inline int64_t declaredpixels(const uint8_t* header) {
    auto le16 = [](const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); };
    const uint8_t* b = header + 4;
    return (int64_t{le16(b + 4)} - le16(b) + 1) * (int64_t{le16(b + 6)} - le16(b + 2) + 1);
}

// Runs one loader step: corrupt input must end as the input/output error and nothing else.
inline void attempt(const std::function<void()>& step) {
    try {
        step();
    } catch (const plat::InOutError&) {
    }
}

} // namespace fuzzsupport
