// Fuzz target: arbitrary bytes as a WAV member; loadwave into a sound buffer on an audio device that
// does not mix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive/stuff.h"
#include "common/writers.h"
#include "fuzzdir.h"
#include "platform/audio/audio.h"
#include "sound/sound.h"

namespace {

constexpr const char* archivefile = "wave.stf";
constexpr const char* membername = "fuzz.wav";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::enterscratchdir();
    // No sound card here: SDL's disk driver "plays" into /dev/null, and buffers are made and converted.
    // Its mixing thread mixes one block at start-up and then sleeps for an hour: a mixing thread that
    // ran on its own clock would finish or not finish a short sound before the target asks whether it
    // plays, so the same input would take different paths and a seeded run would not repeat. For the
    // same reason the device is never closed: closing waits for that thread to wake.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    ::setenv("SDL_DISKAUDIODELAY", "3600000", 1);
    if (!initsound(0))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> archivebytes = writers::stuff({{membername, std::vector<uint8_t>(data, data + size)}});
    plat::writefile(archivefile, archivebytes.data(), archivebytes.size());
    std::unique_ptr<tStuff> archive = tStuff::create(archivefile);
    if (!archive || archive->entrycount != 1)
        __builtin_trap();  // the wrapper archive is always well formed

    soundrec node;
    bool loaded = false;
    try {
        loaded = archive->loadwave(node.buffer, membername);
    } catch (const plat::InOutError&) {
        // Corrupt input must end as this error and nothing else.
        return 0;
    }
    if (loaded != (node.buffer != nullptr))
        __builtin_trap();  // success means a buffer, failure means none
    if (loaded) {
        // Pan it, start it on a voice, ask for its status and stop it.
        node.buffer->setpan(static_cast<int32_t>(size % 20001) - 10000);
        node.buffer->play();
        (void)node.buffer->getstatus();
        node.buffer->stop();
    }
    return 0;
}
