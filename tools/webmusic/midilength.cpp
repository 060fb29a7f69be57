// midilength: prints how long a standard MIDI file plays, in samples at the given rate, as the game's
// MIDI player counts it (the time of the last event under the tempo map, rounded to a sample).
// Used at build time to trim a pre-rendered tune to the MIDI's own length and to tag its loop.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if __has_include("platform/audio/midi.h")
#include "platform/audio/midi.h"
#else
#include "platform/midi.h"
#endif

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: midilength FILE.mid RATE\n");
        return 2;
    }
    char* end = nullptr;
    const long rate = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || rate <= 0) {
        std::fprintf(stderr, "midilength: bad rate %s\n", argv[2]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "midilength: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto seconds = plat::midilength(bytes);
    if (!seconds) {
        std::fprintf(stderr, "midilength: %s is not a standard MIDI file\n", argv[1]);
        return 1;
    }
    std::printf("%lld\n", std::llround(*seconds * static_cast<double>(rate)));
    return 0;
}
