// Writes the seed corpus for the recorded-run fuzz target: small runs with every kind of record.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/options.h"
#include "shell/replayfile.h"

namespace {

void save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// `frames` frames; every `every` frames something changes, in turn the pointer, a button, the typed
// text and a key.
std::vector<uint8_t> run(uint32_t frames, uint32_t every) {
    replay::tencoder e(dorvelversion, 1234567 + frames, 0xD16E57ull * frames);
    replay::tframeinput in;
    for (uint32_t f = 1; f <= frames; ++f) {
        if (every != 0 && f % every == 0) {
            switch ((f / every) % 4) {
            case 0: in.mousex = static_cast<int32_t>(f % 640); in.mousey = static_cast<int32_t>(f % 480); break;
            case 1: in.clicked = !in.clicked; in.escdown = f % 3 == 0; break;
            case 2: in.typed = std::string("plovex").substr(0, f % 7); break;
            default: in.keys.flip(37 + f % 4); break;
            }
        }
        e.frame(in, {0x9E3779B97F4A7C15ull * f, 0xC2B2AE3D27D4EB4Full * f});
    }
    e.end({42, 43});
    return e.take();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_replay_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    save(dir + "/seed-empty.dvr", run(0, 0));
    save(dir + "/seed-one.dvr", run(1, 1));
    save(dir + "/seed-quiet.dvr", run(300, 0));
    save(dir + "/seed-busy.dvr", run(130, 1));
    save(dir + "/seed-mixed.dvr", run(400, 9));
    std::vector<uint8_t> cut = run(200, 5);
    cut.resize(cut.size() / 2);
    save(dir + "/seed-cut.dvr", cut);
    return 0;
}
