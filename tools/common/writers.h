// Writers for the game's file formats, used by the archive tool, the asset generators and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

using pcxpalette = std::array<uint8_t, 768>;  // 256 × (red, green, blue)

// A standard 8-bit single-plane PCX (version 5, run-length encoded, bytes per line = width, rows
// never padded, marker 12 and the palette at the end). Every pixel of 192 or more is written as a
// run, so our decoder and every other PCX reader see the same pixels.
std::vector<uint8_t> pcx(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                         const pcxpalette& palette);

struct member {
    std::string name;
    std::vector<uint8_t> data;
};

// A "Stuffs32" archive holding the members in order, directly after the directory. Names must fit
// the 32-byte field; longer ones are refused with std::invalid_argument.
std::vector<uint8_t> stuff(const std::vector<member>& members);

// A canonical 44-byte-header RIFF/WAVE file of PCM samples.
std::vector<uint8_t> wave(uint16_t channels, uint32_t rate, uint16_t bitspersample, const std::vector<uint8_t>& samples);

} // namespace writers
