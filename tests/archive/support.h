// Test support for the archive tests: a scratch working directory and small archive builders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/writers.h"
#include "platform/core/file.h"

namespace archivetest {

namespace fs = std::filesystem;

// Each test runs in a fresh, empty working directory, since lookups write "output.txt" there.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("dorvel-archive-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(dir);
    }

    fs::path previous;
    fs::path dir;
};

inline std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline void writebytes(const std::string& path, const std::vector<uint8_t>& data) {
    plat::writefile(path, data.data(), data.size());
}

inline std::string readtext(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void put32(std::vector<uint8_t>& data, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

inline void put16(std::vector<uint8_t>& data, size_t at, int16_t v) {
    data[at] = static_cast<uint8_t>(v);
    data[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// Byte positions inside an archive written by writers::stuff.
constexpr size_t entryat(size_t index) { return 12 + 40 * index; }
constexpr size_t sizeat(size_t index) { return entryat(index) + 32; }
constexpr size_t offsetat(size_t index) { return entryat(index) + 36; }

// A palette whose entry i is (i, 255 - i, i / 2), easy to check.
inline writers::pcxpalette rampalette() {
    writers::pcxpalette p{};
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i);
        p[3 * i + 1] = static_cast<uint8_t>(255 - i);
        p[3 * i + 2] = static_cast<uint8_t>(i / 2);
    }
    return p;
}

// A PCX member built by hand: the header bounds as given, `packed` as the pixel data, then the
// marker byte (unless left out) and the palette, so the decoder's own rules decide every pixel.
inline std::vector<uint8_t> rawpcx(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax,
                                   const std::vector<uint8_t>& packed, bool marker = true,
                                   const writers::pcxpalette& palette = rampalette()) {
    std::vector<uint8_t> out(128 + packed.size() + (marker ? 1 : 0) + palette.size(), 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    put16(out, 4, xmin);
    put16(out, 6, ymin);
    put16(out, 8, xmax);
    put16(out, 10, ymax);
    auto at = std::copy(packed.begin(), packed.end(), out.begin() + 128);
    if (marker)
        *at++ = 12;
    std::copy(palette.begin(), palette.end(), at);
    return out;
}

} // namespace archivetest
