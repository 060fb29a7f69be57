// midilength: prints how long a standard MIDI file plays, in samples at the given rate, as the game's
// MIDI player counts it (the time of the last event under the tempo map, rounded to a sample); with
// --key, the name the web build gives the tune pre-rendered from that file (plat::tunekey).
// Used at build time to trim a pre-rendered tune to the MIDI's own length, to tag its loop and to
// name it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/midi.h"

namespace {

bool readwhole(const char* path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    const bool key = argc == 3 && std::strcmp(argv[1], "--key") == 0;
    if (argc != 3) {
        std::fprintf(stderr, "usage: midilength FILE.mid RATE\n       midilength --key FILE.mid\n");
        return 2;
    }
    const char* path = key ? argv[2] : argv[1];
    long rate = 0;
    if (!key) {
        char* end = nullptr;
        rate = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || rate <= 0) {
            std::fprintf(stderr, "midilength: bad rate %s\n", argv[2]);
            return 2;
        }
    }
    std::vector<uint8_t> bytes;
    if (!readwhole(path, bytes)) {
        std::fprintf(stderr, "midilength: cannot read %s\n", path);
        return 1;
    }
    const auto seconds = plat::midilength(bytes);
    if (!seconds) {
        std::fprintf(stderr, "midilength: %s is not a standard MIDI file\n", path);
        return 1;
    }
    if (key)
        std::printf("%s\n", plat::tunekey(bytes).c_str());
    else
        std::printf("%lld\n", std::llround(*seconds * static_cast<double>(rate)));
    return 0;
}
