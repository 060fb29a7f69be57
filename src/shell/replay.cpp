// The recording and playback session: the frame hooks of the idle handler, key polling answered from
// the recording, the file written as the run goes and renamed at the end, the hashes of the game's
// state and picture it checks, and the time demo's figures.
#include "shell/replay.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include "archive/stuff.h"
#include "display/palette.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/cputime.h"
#include "platform/core/fnv.h"
#include "platform/core/random.h"
#include "platform/input/keyboard.h"
#include "platform/video/video.h"
#include "shell/dorvelgame.h"
#include "shell/exitcodes.h"
#include "shell/gamedata.h"
#include "shell/input.h"
#include "shell/options.h"
#include "shell/replayfile.h"
#include "shell/screens.h"
#include "world/level.h"
#include "world/objects.h"

namespace replay {
namespace {

enum class tmode { none, record, play };

struct trecorder {
    std::string path;
    std::string partpath;
    std::unique_ptr<plat::AtomicFile> file;  // FILE.part, renamed to FILE at the end
    std::optional<tencoder> encoder;         // from start-up on, when the game's data is known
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
    bool pictures = false;      // the recording was made with this game data: pictures are compared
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
        DorvelWindow->Close();
}

// Compares the frame just played with the recording's hashes: the game's state always, the picture
// when the recording was made with this game data. `which` is "" or "last ".
bool instep(const tchecks& recorded, const std::string& which) {
    if (statehash() != recorded.state) {
        outofstep("the game's " + which + "state differs from the recording");
        return false;
    }
    if (play.pictures && picturehash() != recorded.picture) {
        outofstep("the " + which + "picture differs from the recording");
        return false;
    }
    return true;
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
    mode = tmode::record;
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

namespace {

// The header goes out once the game's data is known: at start-up, or at the end of a program that
// closed before start-up ran.
void beginfile() {
    if (rec.encoder)
        return;
    rec.encoder.emplace(dorvelversion, rec.seed, datadigest());
    writeout();
}

} // namespace

void startgame() {
    switch (mode) {
    case tmode::none: plat::randomize(); break;
    case tmode::record:
        plat::randseed(rec.seed);
        beginfile();
        break;
    case tmode::play:
        plat::randseed(play.rec->header().seed);
        play.pictures = play.rec->header().datadigest == datadigest();
        if (!play.pictures)
            say(play.path, "made with other game data: the game's course is checked, its pictures are not");
        break;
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
                DorvelWindow->Close();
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
        if (!rec.encoder)
            return;
        const bool due = rec.encoder->hashdue();
        rec.encoder->frame(rec.input, due ? tchecks{statehash(), picturehash()} : tchecks{});
        if (due)
            writeout();  // about once a second: a crash loses at most the last second
        return;
    }
    if (mode != tmode::play || play.over)
        return;
    const uint32_t frame = play.at->frame();
    if (play.step.checks && !instep(*play.step.checks, ""))
        return;
    if (frame == play.rec->frames()) {
        if (!instep(play.rec->last(), "last "))
            return;
        play.over = true;
        if (DorvelWindow != nullptr)
            DorvelWindow->Close();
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
        DorvelWindow->Close();
}

void finish() {
    if (mode == tmode::record) {
        beginfile();
        if (mode == tmode::record) {
            rec.encoder->end({statehash(), picturehash()});
            writeout();
        }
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
    plat::Fnv64 h;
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

namespace {

// The screens as the state hash numbers them, from 1; 0 is no screen at all (the program ends).
constexpr std::array<tstateproc, 10> numberedscreens = {
    startup, intro, title, ending, levelstart, levelrun, enterchoice, choice, enterquit, quitscreen,
};

uint8_t screennumber(tstateproc s) {
    if (s == nullptr)
        return 0;
    const auto at = std::find(numberedscreens.begin(), numberedscreens.end(), s);
    return at == numberedscreens.end() ? 0xFF : static_cast<uint8_t>(at - numberedscreens.begin() + 1);
}

} // namespace

uint64_t statehash() {
    plat::Fnv64 h;
    h.addint(screennumber(state));
    h.addint(framecount);
    // The input as the frame left it: the game clears clicks and keys it has used.
    if (windowinput != nullptr) {
        const tinputfields& in = *windowinput;
        h.addint(in.mousex);
        h.addint(in.mousey);
        h.addint(in.clicked);
        h.addint(in.enterdown);
        h.addint(in.escdown);
        h.addtext(in.typed);
    }
    h.addint(secretmode);
    h.addtext(level.titlepic);
    h.addint(level.length);
    h.addint(level.rarity);
    // The rider by its figures (each of the three has its own), not by its pictures.
    h.addint(chosen.jumpstrength);
    h.addint(chosen.health);
    h.addint(chosen.bonus);
    h.addint(scrollx);
    h.addint(lastspawn);
    h.addint(crashed);
    h.addint(finished);
    // Fades run whole within a frame: after one, the display is black or in a picture's palette. Which
    // of the two counts; the colours are the pictures' own.
    h.addint(std::all_of(shownpalette.begin(), shownpalette.end(),
                         [](const plat::PaletteEntry& e) { return e.red == 0 && e.green == 0 && e.blue == 0; }));
    h.addint(plat::randomdraws());
    if (objects) {
        h.addint(objects->count());
        h.addint(objects->deadcount());
        for (const tobjnode* n = objects->head; n != nullptr; n = n->next)
            n->obj->addstate(h);
    }
    return h.value();
}

uint64_t datadigest() {
    plat::Fnv64 h;
    std::vector<char> buffer(65536);
    for (const char* name : {"Dorvel.stf", "Extras.stf"}) {
        std::ifstream f(archivepath(name), std::ios::binary);
        h.addint(static_cast<bool>(f));
        uint64_t size = 0;
        while (f) {
            f.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto n = static_cast<size_t>(f.gcount());
            h.add(reinterpret_cast<const uint8_t*>(buffer.data()), n);
            size += n;
        }
        h.addint(size);
    }
    return h.value();
}

} // namespace replay
