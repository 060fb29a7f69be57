// replay_keychanges: what a recorded run's frames saw, told as changes, one a line, read with the
// game's own reader: "FRAME key VK down|up" for each of the game's keys, "FRAME typed TEXT" when the
// typed characters change, then "frames N". The page's tests read it to learn what the game saw.
#include <cstdio>
#include <exception>

#include "shell/replayfile.h"
#include "shell/version.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: replay_keychanges FILE.dvr\n");
        return 2;
    }
    try {
        const replay::trecording rec = replay::trecording::load(argv[1], dorvelversion);
        replay::tframeinput before;
        uint32_t frame = 0;
        for (const replay::tstep& step : rec.allframes()) {
            ++frame;
            for (int vk = 0; vk < 256; ++vk)
                if (step.input.keys[vk] != before.keys[vk])
                    std::printf("%u key %d %s\n", frame, vk, step.input.keys[vk] ? "down" : "up");
            if (step.input.typed != before.typed)
                std::printf("%u typed %s\n", frame, step.input.typed.c_str());
            before = step.input;
        }
        std::printf("frames %u\n", frame);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "replay_keychanges: %s\n", e.what());
        return 1;
    }
    return 0;
}
