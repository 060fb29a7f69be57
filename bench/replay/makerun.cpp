// Makes the benchmark's recorded run: the autopilot rides rider 1 through the three levels on the
// generated archives, from start-up to quit, recorded by the game's own --record path.
// usage: replay_makerun ARCHIVE_DIR OUT.dvr
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "autorun.h"
#include "harness.h"
#include "shell/replay.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: replay_makerun ARCHIVE_DIR OUT.dvr\n");
        return 2;
    }
    const fs::path archives = fs::absolute(argv[1]);
    const fs::path out = fs::absolute(argv[2]);
    try {
        harness::Harness h;
        for (const char* name : {"Dorvel.stf", "Extras.stf"})
            if (fs::exists(archives / name))
                fs::copy_file(archives / name, fs::path(h.dir()) / name);
        // A fixed seed: the same game and archives make the same file, byte for byte.
        replay::setrecordseed(20261215);
        h.keepstartseed();
        if (!replay::startrecording(h.dir() + "/run.dvr"))
            return 1;
        const autorun::tthreelevels ran = autorun::threelevels(h, 0);
        h.finish();
        if (!ran.won || ran.titles.size() != 3) {
            std::fprintf(stderr, "replay_makerun: the autopilot did not win the three levels\n");
            return 1;
        }
        fs::copy_file(fs::path(h.dir()) / "run.dvr", out, fs::copy_options::overwrite_existing);
        std::printf("%s: %zu frames, %ju bytes\n", out.c_str(), ran.screens.size(),
                    static_cast<uintmax_t>(fs::file_size(out)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "replay_makerun: %s\n", e.what());
        return 1;
    }
    return 0;
}
