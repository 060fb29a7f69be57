// audiogen: writes the game's sound effects and music into the folder named on the command line.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audiogen/effects.h"
#include "audiogen/tunes.h"

namespace {

// Builds the effects and two tunes in memory and writes them one after another into the folder
// given as the sole argument, creating it if needed. A failure in generating or writing is thrown
// up to main, which prints it and returns 1, and the files saved before it stay on disk.
void save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a write that fails only then also shows in the
    // state tested next.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: audiogen OUTPUT-FOLDER\n");
        return 2;
    }
    try {
        std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        for (const audiogen::wavefile& w : audiogen::makeeffects())
            save(dir / w.name, w.bytes);
        save(dir / "mid.mid", audiogen::maintune());
        save(dir / "glimmet.mid", audiogen::glimmettune());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "audiogen: %s\n", e.what());
        return 1;
    }
    return 0;
}
