// Broken working directories: members of the real archives and ways to break them.
#include "badfiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "gameassets.h"

namespace badfiles {
namespace {

// Reads a "Stuffs32" archive into its members: magic, count, then 40-byte entries of name, size, offset.
std::vector<writers::member> readarchive(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The size test runs first, so taking eight bytes for the magic cannot run past the buffer. A
    // file that cannot be opened reads as no bytes and ends here too.
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 8) != "Stuffs32")
        throw std::runtime_error(path + " is no archive");
    std::vector<writers::member> members;
    const uint32_t count = get32(bytes, 8);
    for (uint32_t i = 0; i < count; ++i) {
        // Widened to size_t before the multiplication, so a huge count cannot wrap the position.
        // Entry 2 starts at 12 + 2 * 40 = 92.
        const size_t at = 12 + size_t{i} * 40;
        if (at + 40 > bytes.size())
            throw std::runtime_error(path + ": directory runs past the end");
        std::string name(reinterpret_cast<const char*>(bytes.data() + at), 32);
        // A name that fills all 32 bytes has no terminator; find then gives npos and substr keeps
        // the whole field.
        name = name.substr(0, name.find('\0'));
        const uint32_t size = get32(bytes, at + 32), offset = get32(bytes, at + 36);
        if (size_t{offset} + size > bytes.size())
            throw std::runtime_error(path + ": member " + name + " runs past the end");
        members.push_back({name, std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + size)});
    }
    return members;
}

std::string gamefile(const char* name) { return std::string(DORVEL_GAME_DIR) + "/" + name; }

} // namespace

std::vector<writers::member> mainmembers() {
    if (std::filesystem::exists(gamefile("Dorvel.stf")))
        return readarchive(gamefile("Dorvel.stf"));
    return harness::mainmembers();
}

std::vector<writers::member> extrasmembers() {
    if (std::filesystem::exists(gamefile("Extras.stf")))
        return readarchive(gamefile("Extras.stf"));
    return harness::extrasmembers();
}

// The result refers into the vector, so assigning its `data` changes the archive about to be
// written. Adding or removing members may invalidate it. Of two equal names the first wins.
writers::member& member(std::vector<writers::member>& members, const std::string& name) {
    for (writers::member& m : members)
        if (m.name == name)
            return m;
    throw std::out_of_range("no member " + name);
}

// Little-endian, lowest byte first: 100000 (0x186A0) is stored as A0 86 01 00. The checked access
// throws std::out_of_range past the end and never grows the buffer.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes.at(at + i);
    return v;
}

// Bounds are inclusive, so the width is xmax - xmin + 1: 5 to 4 gives 0, and 0 to -2 gives -1,
// stored as FF FF, which is 65535 when read unsigned.
std::vector<uint8_t> pcxwithbounds(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax, size_t packed) {
    std::vector<uint8_t> b(128, 0);
    b[0] = 10;  // manufacturer
    b[1] = 5;   // version
    b[2] = 1;   // run-length encoded
    b[3] = 8;   // bits per pixel
    auto put16 = [&](size_t at, int16_t v) {
        b[at] = static_cast<uint8_t>(v & 0xFF);
        b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    };
    put16(4, xmin);
    put16(6, ymin);
    put16(8, xmax);
    put16(10, ymax);
    b[65] = 1;  // planes
    put16(66, static_cast<int16_t>(xmax - xmin + 1));
    // The values stay within 1 to 150, below 0xC0, so in PCX run-length coding each byte is one
    // pixel and none starts a run.
    for (size_t i = 0; i < packed; ++i)
        b.push_back(static_cast<uint8_t>(1 + i % 150));
    b.push_back(12);
    for (int i = 0; i < 768; ++i)
        b.push_back(static_cast<uint8_t>(i / 3));
    return b;
}

// The header announces one track in format 0, but the data ends before any track chunk.
std::vector<uint8_t> headeronlymidi() { return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}; }

std::vector<uint8_t> withsize(const std::vector<writers::member>& members, size_t index, uint32_t size) {
    std::vector<uint8_t> bytes = writers::stuff(members);
    // Only the directory entry lies; the member's data stays as packed. For index 2 the field is
    // at 12 + 80 + 32 = 124.
    put32(bytes, 12 + index * 40 + 32, size);
    return bytes;
}

} // namespace badfiles
