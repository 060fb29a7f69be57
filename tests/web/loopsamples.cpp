// loopsamples: the length of a standard MIDI file in samples at 44100 Hz, read with the tests' own
// MIDI reader (not the game's), for checking the loop tags of the pre-rendered web music.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "../audioassets/midireader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: loopsamples FILE.mid\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        const midireader::song song = midireader::parse(bytes);
        uint32_t end = 0;
        for (const midireader::trackinfo& t : song.tracks)
            end = std::max(end, t.endtick);
        std::printf("%.3f\n", song.seconds(end) * 44100.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "loopsamples: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
