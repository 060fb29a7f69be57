// Broken working directories for the bad-file tests: the members of the real main archive (or the
// stand-in one when the generated archive has not been built), and ways to break them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/writers.h"

namespace badfiles {

// The members of the generated "Dorvel.stf" when it exists, otherwise of the stand-in archive.
std::vector<writers::member> mainmembers();
// The same for "Extras.stf".
std::vector<writers::member> extrasmembers();

// The member of that name; throws std::out_of_range when absent.
writers::member& member(std::vector<writers::member>& members, const std::string& name);

// A PCX header with the given picture bounds, followed by `packed` bytes of data, marker 12 and a
// grey palette: a picture whose declared size is whatever the test wants.
std::vector<uint8_t> pcxwithbounds(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax, size_t packed);

// A standard MIDI file header chunk and nothing else.
std::vector<uint8_t> headeronlymidi();

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
uint32_t get32(const std::vector<uint8_t>& bytes, size_t at);

// The archive of `members` with the size field of member `index` in the directory replaced.
std::vector<uint8_t> withsize(const std::vector<writers::member>& members, size_t index, uint32_t size);

} // namespace badfiles
