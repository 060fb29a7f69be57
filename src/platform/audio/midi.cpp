// The MIDI player on SDL2_mixer and FluidSynth (in the browser: on SDL2_mixer and the tune pre-rendered
// from the MIDI file), a reader for a standard MIDI file's length, and the tunes' key.
#include "platform/audio/midi.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/audio/audio.h"
#include "platform/core/file.h"

namespace plat {
namespace {

// ---- standard MIDI file length --------------------------------------------------------------

struct Reader {
    const std::vector<uint8_t>& b;
    size_t pos = 0;
    size_t end = 0;
    bool ok = true;

    uint8_t byte() {
        if (pos >= end) {
            ok = false;
            return 0;
        }
        return b[pos++];
    }
    uint32_t be(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | byte();
        return v;
    }
    uint32_t vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t c = byte();
            v = (v << 7) | (c & 0x7f);
            if (!(c & 0x80))
                return v;
        }
        ok = false;  // more than four bytes
        return v;
    }
    void skip(uint32_t n) {
        if (n > end - pos) {
            ok = false;
            pos = end;
        } else {
            pos += n;
        }
    }
};

// Reads one track's events; returns its end tick and adds its tempo changes to `tempos`.
bool readtrack(Reader& r, uint64_t& endtick, std::map<uint64_t, uint32_t>& tempos) {
    uint64_t tick = 0;
    uint8_t running = 0;
    while (r.ok && r.pos < r.end) {
        tick += r.vlq();
        uint8_t status = r.byte();
        if (status < 0x80) {  // running status: this byte is the first data byte
            if (running == 0)
                return false;
            --r.pos;
            status = running;
        }
        if (status == 0xff) {
            const uint8_t type = r.byte();
            const uint32_t len = r.vlq();
            if (type == 0x51 && len == 3) {
                const uint32_t usec = r.be(3);
                if (usec > 0)
                    tempos[tick] = usec;
            } else {
                r.skip(len);
            }
            if (type == 0x2f)
                break;  // end of track
        } else if (status == 0xf0 || status == 0xf7) {
            r.skip(r.vlq());
        } else if (status >= 0xf8) {
            // real-time bytes carry no data
        } else if (status >= 0xf0) {
            return false;  // system common messages do not belong in a file
        } else {
            running = status;
            const uint8_t kind = status & 0xf0;
            for (int i = kind == 0xc0 || kind == 0xd0 ? 1 : 2; i > 0; --i)
                if (r.byte() & 0x80)
                    return false;  // a status byte where a data byte belongs
        }
    }
    endtick = tick;
    return r.ok;
}

// ---- the one active player's state, shared with the mixing thread ----------------------------

enum class PlayState : int { closed, idle, playing, stopped };

std::atomic<PlayState> state{PlayState::closed};
std::atomic<uint64_t> playedframes{0};    // frames mixed since the current play started
std::atomic<uint64_t> nextendframe{0};    // frame count at which the next end of the track falls
std::atomic<bool> looping{false};
std::atomic<MediaPlayer::Notify> activenotify{nullptr};
uint64_t trackframes = 0;                 // written only while no play runs

void notifyend() {
    if (MediaPlayer::Notify n = activenotify.load())
        n();
}

void onmixed(int frames) {
    if (state.load() != PlayState::playing)
        return;
    const uint64_t played = playedframes.fetch_add(static_cast<uint64_t>(frames)) + static_cast<uint64_t>(frames);
    if (looping.load()) {
        // The synthesizer has already gone on into the next pass; report each end it passed.
        while (played >= nextendframe.load()) {
            nextendframe.fetch_add(trackframes);
            notifyend();
        }
    } else if (played >= trackframes) {
        PlayState expected = PlayState::playing;
        if (state.compare_exchange_strong(expected, PlayState::stopped))
            notifyend();
    }
}

// SDL_mixer's own end report: comes long after the notes (the synthesizer's release tail), so a track
// that plays normally has been reported already. Seen while playing, it means the track stopped early.
void SDLCALL onfinished() {
    PlayState expected = PlayState::playing;
    if (state.compare_exchange_strong(expected, PlayState::stopped))
        notifyend();
}

bool readwhole(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The music type the player loads: the browser's mixer has no MIDI, and plays the OGG rendered from it.
#ifdef __EMSCRIPTEN__
constexpr Mix_MusicType tunetype = MUS_OGG;
constexpr int tuneinit = MIX_INIT_OGG;
constexpr const char* tunekind = "OGG";
#else
constexpr Mix_MusicType tunetype = MUS_MID;
constexpr int tuneinit = MIX_INIT_MID;
constexpr const char* tunekind = "MIDI";
#endif

} // namespace

std::string tunekey(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a's 64-bit offset basis and prime
    for (const uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001b3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

std::optional<double> midilength(const std::vector<uint8_t>& bytes) {
    Reader r{bytes, 0, bytes.size()};
    if (bytes.size() < 14 || r.be(4) != 0x4d546864)  // "MThd"
        return std::nullopt;
    const uint32_t headerlen = r.be(4);
    if (headerlen < 6 || headerlen > bytes.size() - 8)
        return std::nullopt;
    const uint32_t format = r.be(2);
    const uint32_t tracks = r.be(2);
    const uint32_t division = r.be(2);
    if (format > 2 || tracks == 0 || division == 0)
        return std::nullopt;
    r.pos = 8 + headerlen;

    std::map<uint64_t, uint32_t> tempos;
    uint64_t endtick = 0;
    uint32_t found = 0;
    while (found < tracks && r.pos + 8 <= bytes.size()) {
        const uint32_t id = r.be(4);
        const uint32_t len = r.be(4);
        if (len > bytes.size() - r.pos)
            return std::nullopt;
        const size_t next = r.pos + len;
        if (id == 0x4d54726b) {  // "MTrk"; other chunk types are skipped
            Reader t{bytes, r.pos, next};
            uint64_t trackend = 0;
            if (!readtrack(t, trackend, tempos))
                return std::nullopt;
            endtick = std::max(endtick, trackend);
            ++found;
        }
        r.pos = next;
    }
    if (found == 0)
        return std::nullopt;

    if (division & 0x8000) {  // SMPTE: frames per second and ticks per frame
        const int fps = -static_cast<int8_t>(division >> 8);
        const uint32_t perframe = division & 0xff;
        if (fps <= 0 || perframe == 0)
            return std::nullopt;
        const double rate = (fps == 29 ? 29.97 : fps) * perframe;
        return static_cast<double>(endtick) / rate;
    }
    double seconds = 0;
    uint64_t tick = 0;
    uint32_t usec = 500000;  // 120 beats a minute until the file says otherwise
    for (const auto& [at, tempo] : tempos) {
        if (at >= endtick)
            break;
        seconds += static_cast<double>(at - tick) * usec / (1e6 * division);
        tick = at;
        usec = tempo;
    }
    seconds += static_cast<double>(endtick - tick) * usec / (1e6 * division);
    return seconds;
}

struct MediaPlayer::Track {
    Mix_Music* music;
};

void MediaPlayer::FreeTrack::operator()(Track* track) const {
    Mix_FreeMusic(track->music);
    delete track;
}

MediaPlayer::MediaPlayer(Notify notify) : notify_(notify) {}

MediaPlayer::~MediaPlayer() { close(); }

bool MediaPlayer::open(const std::string& path, std::string& error) {
    if (!prepare(path, error))
        return false;
    if (!load(error)) {
        close();
        return false;
    }
    return true;
}

bool MediaPlayer::prepare(const std::string& path, std::string& error) {
    close();
    std::vector<uint8_t> bytes;
    if (!fileexists(path) || !readwhole(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    const std::optional<double> seconds = midilength(bytes);
    if (!seconds) {
        error = path + " is not a standard MIDI file";
        return false;
    }
#ifdef __EMSCRIPTEN__
    // The tune rendered from these very bytes at build time, if there is one.
    const std::string tune = std::string(webtunefolder) + "/" + tunekey(bytes) + ".ogg";
    if (!fileexists(tune)) {
        error = "no tune pre-rendered from " + path + " (" + tune + ")";
        return false;
    }
#else
    const std::string& tune = path;
    if (!fileexists(soundfontpath)) {
        error = std::string("no soundfont at ") + soundfontpath;
        return false;
    }
#endif
    if (!openaudio()) {
        error = "no audio device";
        return false;
    }
    Mix_Init(tuneinit);
    holdsdevice_ = true;
    path_ = tune;
    length_ = *seconds;
    return true;
}

bool MediaPlayer::load(std::string& error) {
    if (!holdsdevice_ || music_ != nullptr) {
        error = "nothing prepared to load";
        return false;
    }
    // The synthesizer reads the whole soundfont here: the slow part of opening.
    SDL_RWops* rw = SDL_RWFromFile(path_.c_str(), "rb");
    Mix_Music* music = rw ? Mix_LoadMUSType_RW(rw, tunetype, 1) : nullptr;
    if (music == nullptr) {
        error = std::string("cannot play ") + tunekind + ": " + Mix_GetError();
        return false;
    }
    music_.reset(new Track{music});
    trackframes = static_cast<uint64_t>(std::llround(length_ * devicerate));
    looping.store(length_ >= minplayseconds);
    activenotify.store(notify_);
    state.store(PlayState::idle);
    setmixcallback(onmixed);
    Mix_HookMusicFinished(onfinished);
    error_.clear();
    return true;
}

bool MediaPlayer::play() {
    switch (state.load()) {
    case PlayState::closed:
        return false;
    case PlayState::playing:
        return true;  // already sounding (after an end: the next pass is under way)
    case PlayState::stopped:
        if (static_cast<double>(playedframes.load()) < minplayseconds * devicerate) {
            error_ = "the track ended at once; not started again";
            return false;
        }
        break;
    case PlayState::idle:
        break;
    }
    playedframes.store(0);
    nextendframe.store(trackframes);
    if (Mix_PlayMusic(music_->music, looping.load() ? -1 : 1) != 0) {
        error_ = std::string("cannot play ") + tunekind + ": " + Mix_GetError();
        state.store(PlayState::stopped);  // with 0 frames played: never started again
        return false;
    }
    state.store(PlayState::playing);
    return true;
}

void MediaPlayer::close() {
    if (music_ != nullptr) {
        state.store(PlayState::closed);  // the halt below must not count as an end
        Mix_HookMusicFinished(nullptr);
        Mix_HaltMusic();
        setmixcallback(nullptr);
        activenotify.store(nullptr);
        music_.reset();
    }
    error_.clear();
    if (holdsdevice_) {
        holdsdevice_ = false;
        closeaudio();
    }
}

bool MediaPlayer::isopen() const { return music_ != nullptr; }

uint64_t MediaPlayer::framesplayed() const { return playedframes.load(); }

bool MediaPlayer::isplaying() const { return music_ != nullptr && state.load() == PlayState::playing; }

} // namespace plat
