// Review pictures: contact sheets of both archives and mock-ups of game screens built from the real
// quantised pictures.
#pragma once

#include <string>
#include <vector>

#include "common/writers.h"

namespace art {

struct indexed {
    std::string name;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    writers::pcxpalette pal{};
    bool extras = false;
};

// Writes "dorvel-sheet.png", "extras-sheet.png", "choice-mockup.png", "quit-mockup.png" and
// "level1-mockup.png" to "level3-mockup.png" into dir.
void write_gallery(const std::string& dir, const std::vector<indexed>& pictures);

} // namespace art
