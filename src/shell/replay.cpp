// The recording and playback session: the frame hooks of the idle handler, key polling answered from
// the recording, the file written as the run goes and renamed at the end, and the time demo's figures.
#include "shell/replay.h"


#include <bitset>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "display/palette.h"
#include "platform/core/cputime.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/random.h"
#include "platform/input/keyboard.h"
#include "platform/video/video.h"
#include "shell/dorvelgame.h"
#include "shell/exitcodes.h"
#include "shell/input.h"
#include "shell/options.h"
#include "shell/replayfile.h"
#include "world/keys.h"

namespace replay {
namespace {

enum class tmode { none, record, play };

struct trecorder {
    std::string path;
    std::string partpath;
    std::unique_ptr<plat::AtomicFile> file;  // FILE.part, renamed to FILE at the end
    std::optional<tencoder> encoder;
    uint64_t seed = 0;
    tframeinput input;          // this frame's input so far
    std::bitset<256> polled;    // keys polled in this frame
};

struct tplayer {
    std::string path;
    std::optional<trecording> rec;
    std::optional<trecording::cursor> at;
    tstep step;
    bool timedemo = false;
    bool over = false;          // stopped: the player, the end of the recording or a differing hash
    bool started = false;
    std::chrono::steady_clock::time_point wall0;
    double cpu0 = 0;
};

tmode mode = tmode::none;
std::optional<uint64_t> fixedseed;
trecorder rec;
tplayer play;
int code = 0;

double cpuseconds() { return static_cast<double>(plat::cpuus()) * 1e-6; }

void say(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "dorvel: %s: %s\n", path.c_str(), what.c_str());
}

// Recording: a key's state is read once per frame, at its first poll; every later poll in the frame
// gets the same answer, which is the answer playback gives.
bool recordedpoll(uint8_t vk) {
    if (!rec.polled[vk]) {
        rec.polled[vk] = true;
        rec.input.keys[vk] = plat::keyisdown(vk);
    }
    return rec.input.keys[vk];
}

bool playedpoll(uint8_t vk) { return play.step.input.keys[vk]; }

// A recording that cannot be written any more is given up, the frames written so far kept in FILE.part;
// the game goes on, and ends with the code that says the recording was not saved.
void abandonrecording(const std::string& why) {
    say(rec.partpath, "recording stopped: " + why + "; the frames so far stay in this file");
    rec.file->keep();
    rec.file.reset();
    rec.encoder.reset();
    keypoll = nullptr;
    mode = tmode::none;
    code = exitnotsaved;
}

// What the encoder holds goes to the file: handed to the system, so a killed game keeps it.
void writeout() {
    const std::vector<uint8_t> bytes = rec.encoder->take();
    std::string why;
    if (!bytes.empty() && !rec.file->write(bytes.data(), bytes.size(), why))
        abandonrecording(why);
}

void outofstep(const std::string& what) {
    std::fprintf(stderr, "dorvel: %s: out of step at frame %u: %s\n", play.path.c_str(),
                 static_cast<unsigned>(play.at->frame()), what.c_str());
    code = exitoutofstep;
    play.over = true;
    if (DorvelWindow != nullptr)
        DorvelWindow->close();
}

void endsession() {
    if (mode == tmode::play && play.timedemo)
        plat::setfreerun(false);
    mode = tmode::none;
    keypoll = nullptr;
    rec = trecorder{};
    play = tplayer{};
}

} // namespace

bool startrecording(const std::string& path) {
    reset();
    rec.path = path;
    rec.partpath = path + ".part";
    // Made afresh: a file of that name, an earlier run's or anybody's, is never written over.
    std::string why;
    rec.file = plat::AtomicFile::createnamed(path, rec.partpath, why);
    if (!rec.file) {
        say(rec.partpath, "cannot record: " + why);
        rec = trecorder{};
        return false;
    }
    rec.seed = fixedseed ? *fixedseed : plat::clockseed();
    rec.encoder.emplace(dorvelversion, rec.seed);
    mode = tmode::record;
    writeout();
    if (mode != tmode::record) {
        rec = trecorder{};
        return false;
    }
    keypoll = recordedpoll;
    return true;
}

bool startplayback(const std::string& path, bool timedemo) {
    reset();
    try {
        play.rec.emplace(trecording::load(path, dorvelversion));
    } catch (const tbadrecording& e) {
        say(path, e.what());
        play = tplayer{};
        return false;
    }
    play.path = path;
    play.at.emplace(*play.rec);
    play.timedemo = timedemo;
    mode = tmode::play;
    keypoll = playedpoll;
    if (timedemo)
        plat::setfreerun(true);
    return true;
}

void setrecordseed(std::optional<uint64_t> seed) { fixedseed = seed; }

bool recording() { return mode == tmode::record; }
bool playing() { return mode == tmode::play; }

void seedgenerator() {
    switch (mode) {
    case tmode::none: plat::randomize(); break;
    case tmode::record: plat::randseed(rec.seed); break;
    case tmode::play: plat::randseed(play.rec->header().seed); break;
    }
}

void framebegin(tinputfields& fields) {
    if (mode == tmode::record) {
        rec.polled.reset();
        rec.input.mousex = fields.mousex;
        rec.input.mousey = fields.mousey;
        rec.input.clicked = fields.clicked;
        rec.input.enterdown = fields.enterdown;
        rec.input.escdown = fields.escdown;
        rec.input.typed = fields.typed;
    } else if (mode == tmode::play && !play.over) {
        if (!play.started) {
            play.started = true;
            play.wall0 = std::chrono::steady_clock::now();
            play.cpu0 = cpuseconds();
        }
        if (!play.at->next(play.step)) {
            // Nothing left to play (the recording holds no frame at all): the run is over.
            play.over = true;
            if (DorvelWindow != nullptr)
                DorvelWindow->close();
            return;
        }
        const tframeinput& in = play.step.input;
        fields.mousex = in.mousex;
        fields.mousey = in.mousey;
        fields.clicked = in.clicked;
        fields.enterdown = in.enterdown;
        fields.escdown = in.escdown;
        fields.typed = in.typed;
    }
}

void frameend(bool stopped, bool closing) {
    if (mode == tmode::record) {
        const bool due = rec.encoder->hashdue();
        rec.encoder->frame(rec.input, due ? picturehash() : 0);
        if (due)
            writeout();  // about once a second: a crash loses at most the last second
        return;
    }
    if (mode != tmode::play || play.over)
        return;
    const uint32_t frame = play.at->frame();
    if (play.step.hash && *play.step.hash != picturehash()) {
        outofstep("the picture differs from the recording");
        return;
    }
    if (frame == play.rec->frames()) {
        if (picturehash() != play.rec->lasthash()) {
            outofstep("the last picture differs from the recording");
            return;
        }
        play.over = true;
        if (DorvelWindow != nullptr)
            DorvelWindow->close();
        return;
    }
    if (stopped || closing)
        outofstep("the game " + std::string(stopped ? "stopped" : "ended") + " here; the recording goes on to frame " +
                  std::to_string(play.rec->frames()));
}

void stopbyplayer() {
    if (mode != tmode::play)
        return;
    play.over = true;
    if (DorvelWindow != nullptr)
        DorvelWindow->close();
}

void finish() {
    if (mode == tmode::record) {
        rec.encoder->end(picturehash());
        writeout();
        std::string why;
        if (mode == tmode::record && !rec.file->commit(why)) {
            // The whole run is still in FILE.part: kept, and said where.
            rec.file->keep();
            say(rec.path, "recording not saved: " + why + "; the run stays in " + rec.partpath);
            code = exitnotsaved;
        }
    } else if (mode == tmode::play && play.timedemo && code == 0) {
        const uint32_t frames = play.at->frame();
        const double seconds =
            play.started ? std::chrono::duration<double>(std::chrono::steady_clock::now() - play.wall0).count() : 0.0;
        const double cpu = play.started ? cpuseconds() - play.cpu0 : 0.0;
        std::printf("timedemo: %u frames, %.2f s, %.1f frames a second, %.3f ms CPU a frame\n",
                    static_cast<unsigned>(frames), seconds, seconds > 0 ? frames / seconds : 0.0,
                    frames > 0 ? cpu * 1000.0 / frames : 0.0);
        std::fflush(stdout);
    }
    endsession();
}

int exitcode() { return code; }

void startfailed() {
    // Nothing was played or recorded: the file the recording made goes with it (AtomicFile removes
    // only what it made), and playback is not judged.
    endsession();
}

void reset() {
    endsession();
    code = 0;
}

uint64_t picturehash() {
    tfnv h;
    const std::vector<uint32_t>& frame = plat::lastframe();
    for (const uint32_t p : frame) {
        const uint8_t b[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16), 0};
        h.add(b, sizeof b);
    }
    for (const plat::PaletteEntry& e : shownpalette) {
        const uint8_t b[3] = {e.red, e.green, e.blue};
        h.add(b, sizeof b);
    }
    return h.value();
}

} // namespace replay
