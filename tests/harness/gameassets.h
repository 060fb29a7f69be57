// Small stand-in archives for whole-game tests: every member the game loads, with known sizes,
// colours and palettes, so tests can tell the pictures apart on screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/writers.h"

namespace harness {

// One test picture: a rectangle of one colour index. Pictures drawn with the colour key get a
// one-pixel frame of colour 0 so that keying shows. Its palette is entry i = (i, seed, 255 - i).
struct testpicture {
    std::string name;
    int32_t width;
    int32_t height;
    uint8_t colour;
    uint8_t seed;
    bool framed;
};

// Every picture of the main archive, in the order they are packed.
const std::vector<testpicture>& mainpictures();
// The six pictures of the hidden mode.
const std::vector<testpicture>& extraspictures();
// Looks a picture up in both lists by name; throws std::out_of_range for an unknown name.
const testpicture& picture(const std::string& name);

std::vector<uint8_t> pcxof(const testpicture& p);
writers::pcxpalette paletteof(uint8_t seed);
// A one-note standard MIDI file.
std::vector<uint8_t> tinymidi();

// The members of "Dorvel.stf" (pictures, effects and "mid.mid") and of "Extras.stf".
std::vector<writers::member> mainmembers();
std::vector<writers::member> extrasmembers();

// Removes the member of that name from the list (no-op when absent).
void dropmember(std::vector<writers::member>& members, const std::string& name);

void writebytes(const std::string& path, const std::vector<uint8_t>& bytes);
void writearchive(const std::string& path, const std::vector<writers::member>& members);

} // namespace harness
