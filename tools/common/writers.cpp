// PCX, Stuffs32 and WAV writers.
#include "common/writers.h"

#include <stdexcept>

namespace writers {
namespace {

// Stores the low byte first whatever the host's byte order, so 0x1234 becomes 34 12, and drops any
// bits above the sixteenth. The two bytes must already exist, since indexing does not grow the
// vector.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}

// Grows the vector first, because put32 only overwrites bytes that are already there.
void append32(std::vector<uint8_t>& out, uint32_t v) {
    out.resize(out.size() + 4);
    put32(out, out.size() - 4, v);
}

} // namespace

std::vector<uint8_t> pcx(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                         const pcxpalette& palette) {
    // The upper limit comes from the 16-bit bytes-per-line field, which holds the width itself.
    // The pixel count must match exactly, or the row pointers below would run past the buffer.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        throw std::invalid_argument("pcx: bad picture size");
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;  // manufacturer
    out[1] = 5;   // version
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel
    // The header holds the last column and row, not the size: a width of 320 is stored as 319. The
    // first column and row stay 0 from the fill.
    put16(out, 8, static_cast<uint32_t>(width - 1));
    put16(out, 10, static_cast<uint32_t>(height - 1));
    put16(out, 12, 72);
    put16(out, 14, 72);
    out[65] = 1;  // planes
    put16(out, 66, static_cast<uint32_t>(width));
    put16(out, 68, 1);  // colour palette
    // Runs never cross rows, so readers that decode row by row agree with ours.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * width;
        int32_t x = 0;
        while (x < width) {
            uint8_t v = row[x];
            int32_t run = 1;
            // A run count has only the low six bits of its byte, so 63 is the most it can hold;
            // 100 equal pixels become runs of 63 and 37.
            while (x + run < width && run < 63 && row[x + run] == v)
                ++run;
            // A lone 200 is written as 193, 200, because a reader would take a bare 200 for a run
            // of 8.
            if (run > 1 || v >= 192) {
                out.push_back(static_cast<uint8_t>(192 + run));
                out.push_back(v);
            } else {
                out.push_back(v);
            }
            x += run;
        }
    }
    out.push_back(12);
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

std::vector<uint8_t> stuff(const std::vector<member>& members) {
    std::vector<uint8_t> out{'S', 't', 'u', 'f', 'f', 's', '3', '2'};
    append32(out, static_cast<uint32_t>(members.size()));
    // Offsets count from the start of the archive: with two members the first data byte is at 12 +
    // 2 * 40 = 92.
    size_t offset = out.size() + 40 * members.size();
    for (const member& m : members) {
        if (m.name.size() > 32)
            throw std::invalid_argument("member name longer than 32 bytes: " + m.name);
        size_t at = out.size();
        // The zero fill pads short names; a name of exactly 32 bytes has no terminator.
        out.resize(at + 32, 0);
        for (size_t i = 0; i < m.name.size(); ++i)
            out[at + i] = static_cast<uint8_t>(m.name[i]);
        append32(out, static_cast<uint32_t>(m.data.size()));
        append32(out, static_cast<uint32_t>(offset));
        offset += m.data.size();
    }
    // Must follow the directory's order, since the offsets were summed in it.
    for (const member& m : members)
        out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}

std::vector<uint8_t> wave(uint16_t channels, uint32_t rate, uint16_t bitspersample, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> out(44, 0);
    const char* tags = "RIFF....WAVEfmt ";
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<uint8_t>(tags[i]);
    // Replaces the dots in the tag string with the byte count after this field: the 44-byte header
    // less 8, plus the samples.
    put32(out, 4, static_cast<uint32_t>(36 + samples.size()));
    put32(out, 16, 16);
    put16(out, 20, 1);
    put16(out, 22, channels);
    put32(out, 24, rate);
    // Bytes per sample frame: 16-bit stereo gives 2 * 2 = 4, so 44100 Hz needs 176400 bytes a
    // second.
    uint32_t align = channels * (bitspersample / 8u);
    put32(out, 28, rate * align);
    put16(out, 32, align);
    put16(out, 34, bitspersample);
    out[36] = 'd'; out[37] = 'a'; out[38] = 't'; out[39] = 'a';
    put32(out, 40, static_cast<uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

} // namespace writers
