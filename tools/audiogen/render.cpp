// Renders music and effects through the platform's audio device on SDL's disk driver, and mutes MIDI channels.
#include "audiogen/render.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "platform/audio/audio.h"
#include "platform/audio/midi.h"

namespace fs = std::filesystem;

namespace audiogen {
namespace {

void nothing() {}

bool writefile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Whole frames the disk driver has written to the capture so far. The driver writes every mixed block
// in order from the start of the file, so frame n of the device's output always sits at byte 4n.
uintmax_t framesin(const std::string& path) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(path, ec);
    return ec ? 0 : n / plat::devicebytesperframe;
}

// The device's frames [from, from + count) as the capture holds them; fewer where it holds fewer.
std::vector<uint8_t> readframes(const std::string& path, uintmax_t from, uintmax_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from * plat::devicebytesperframe));
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * plat::devicebytesperframe);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)) / plat::devicebytesperframe *
                 plat::devicebytesperframe);
    return bytes;
}

// The pause between two looks at the capture. Nothing waits for a time: every wait below is for the
// capture to reach a frame, so a busy machine makes a render slower, never different.
void poll() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Waits for the device to have written `frames` frames to the capture; returns how many it holds.
// The device writes as fast as it mixes, so this waits only for the mixing thread to mix that far.
uintmax_t waitfor(const std::string& path, uintmax_t frames) {
    for (;;) {
        const uintmax_t n = framesin(path);
        if (n >= frames)
            return n;
        poll();
    }
}

// Frames the device writes after a sound stops before anything else is measured: the block in flight
// and the limiter's delayed frames are in the capture by then, ahead of whatever starts next.
constexpr uintmax_t settleframes = 16 * 1024;

// The device's frames of one second: how long after its play a sound must have been heard by.
constexpr uintmax_t onesecond = plat::devicerate;

stereo fromdevice(const uint8_t* bytes, size_t frames) {
    stereo out;
    out.rate = plat::devicerate;
    out.left.resize(frames);
    out.right.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* f = bytes + 4 * i;
        out.left[i] = static_cast<int16_t>(f[0] | f[1] << 8) / 32768.0;
        out.right[i] = static_cast<int16_t>(f[2] | f[3] << 8) / 32768.0;
    }
    return out;
}

// The first frame of 16-bit stereo samples that is not silent; `frames` if there is none.
size_t firstsound(const uint8_t* bytes, size_t frames) {
    size_t i = 0;
    while (i < frames && !(bytes[4 * i] | bytes[4 * i + 1] | bytes[4 * i + 2] | bytes[4 * i + 3]))
        ++i;
    return i;
}

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

} // namespace

rendersession::rendersession() {
    static int serial = 0;
    dir_ = (fs::temp_directory_path() / ("dorvel-render-" + std::to_string(getpid()) + "-" + std::to_string(serial++)))
               .string();
    fs::create_directories(dir_);
    capture_ = dir_ + "/capture.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as the synthesiser goes, not in real time
    ok_ = plat::openaudio();
    if (!ok_)
        error_ = "no audio device";
}

rendersession::~rendersession() {
    if (ok_)
        plat::closeaudio();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::optional<stereo> rendersession::music(const std::vector<uint8_t>& midi, double seconds) {
    if (!ok_)
        return std::nullopt;
    const std::string path = dir_ + "/tune.mid";
    if (!writefile(path, midi)) {
        error_ = "cannot write " + path;
        return std::nullopt;
    }
    plat::MediaPlayer player(nothing);
    if (!player.open(path, error_))
        return std::nullopt;
    // Everything written before the play is silence (an earlier render settled before returning).
    const uintmax_t before = framesin(capture_);
    if (!player.play()) {
        error_ = player.error();
        return std::nullopt;
    }
    const uintmax_t started = framesin(capture_);
    // The mixing thread writes blocks of silence as fast as it can until the play takes hold, so any
    // number of them may come after `before`, however long this thread waited for the CPU: the first
    // sound is searched for, never expected at a distance. The play began at the latest in the second
    // block written after `started`; a tune that has not sounded within its length and a second
    // after that never will.
    const auto length = static_cast<uintmax_t>(player.length() * plat::devicerate);
    uintmax_t first = 0, scanned = before;
    for (;;) {
        const uintmax_t now = framesin(capture_);
        const auto bytes = readframes(capture_, scanned, now - scanned);
        const size_t n = bytes.size() / plat::devicebytesperframe, at = firstsound(bytes.data(), n);
        if (at < n) {
            first = scanned + at;
            break;
        }
        scanned += n;
        if (scanned > started + length + onesecond) {
            error_ = "the music did not play";
            return std::nullopt;
        }
        poll();
    }
    const auto frames = static_cast<uintmax_t>(seconds * plat::devicerate);
    waitfor(capture_, first + frames);
    player.close();
    waitfor(capture_, framesin(capture_) + settleframes);

    const auto bytes = readframes(capture_, first, frames);
    if (bytes.size() != frames * plat::devicebytesperframe) {
        error_ = "the capture is short";
        return std::nullopt;
    }
    return fromdevice(bytes.data(), static_cast<size_t>(frames));
}

namespace {

// A buffer holding a canonical 44-byte-header WAV file's samples, converted for the device.
std::unique_ptr<plat::SoundBuffer> loadbuffer(const std::vector<uint8_t>& wav) {
    if (wav.size() < 44)
        return nullptr;
    const auto le16 = [&](size_t at) { return static_cast<uint16_t>(wav[at] | wav[at + 1] << 8); };
    const auto le32 = [&](size_t at) { return uint32_t(le16(at)) | uint32_t(le16(at + 2)) << 16; };
    const auto bytes = static_cast<uint32_t>(wav.size() - 44);
    auto buffer = plat::SoundBuffer::create(plat::pcmformat(le16(22), le16(24), le32(28)), bytes);
    if (!buffer)
        return nullptr;
    void* region = nullptr;
    uint32_t length = 0;
    buffer->lock(&region, &length);
    std::copy_n(wav.begin() + 44, std::min(length, bytes), static_cast<uint8_t*>(region));
    buffer->unlock(region, std::min(length, bytes));
    return buffer;
}

} // namespace

std::optional<stereo> rendersession::effect(const std::vector<uint8_t>& wav) {
    if (!ok_)
        return std::nullopt;
    const auto buffer = loadbuffer(wav);
    if (!buffer) {
        error_ = "the device refuses the effect";
        return std::nullopt;
    }
    const auto& dev = buffer->devicesamples();
    return fromdevice(dev.data(), dev.size() / plat::devicebytesperframe);
}

std::optional<stereo> rendersession::played(const std::vector<uint8_t>& wav, int32_t pan) {
    if (!ok_)
        return std::nullopt;
    const auto buffer = loadbuffer(wav);
    if (!buffer || buffer->devicesamples().empty()) {
        error_ = "the device refuses the effect";
        return std::nullopt;
    }
    const auto& dev = buffer->devicesamples();
    const size_t frames = dev.size() / plat::devicebytesperframe;
    // Everything written before the play is silence (an earlier render settled before returning).
    const uintmax_t before = framesin(capture_);
    buffer->setpan(pan);
    buffer->play();
    const uintmax_t started = framesin(capture_);
    // The driver writes as fast as it mixes, so any number of silent blocks may come before the
    // effect: read all that was written from before the play until the device has settled after
    // its end. The play began at the latest in the second block written after `started`, so a voice
    // still playing a second of the device's time past its length never ends.
    while (buffer->playing()) {
        if (framesin(capture_) > started + frames + onesecond) {
            error_ = "the effect played on past its end";
            return std::nullopt;
        }
        poll();
    }
    const uintmax_t ended = waitfor(capture_, framesin(capture_) + settleframes);
    const auto bytes = readframes(capture_, before, ended - before);
    // The near channel carries the effect at full level, so the first sound of the capture is the
    // effect's own first sound: line the two up there.
    const size_t captured = bytes.size() / plat::devicebytesperframe;
    const size_t heard = firstsound(bytes.data(), captured), own = firstsound(dev.data(), frames);
    if (heard < own || heard - own + frames > captured) {
        error_ = "the effect is missing from the capture";
        return std::nullopt;
    }
    return fromdevice(bytes.data() + 4 * (heard - own), frames);
}

namespace {

// Walks every event of every track, calling `event(track, status, at, tick)` with the position of
// the event's first data byte and its time, and `meta(track, type, at, length)` for meta events.
template <typename Event, typename Meta>
void walk(const std::vector<uint8_t>& midi, Event event, Meta meta) {
    size_t pos = 14;
    int index = 0;
    while (pos + 8 <= midi.size()) {
        const bool track = midi[pos] == 'M' && midi[pos + 1] == 'T' && midi[pos + 2] == 'r' && midi[pos + 3] == 'k';
        const size_t end = std::min(midi.size(), pos + 8 + be32(midi, pos + 4));
        size_t at = pos + 8;
        uint8_t status = 0;
        uint32_t tick = 0;
        while (track && at < end) {
            uint32_t delta = 0;
            while (at < end) {
                const uint8_t b = midi[at++];
                delta = delta << 7 | (b & 0x7F);
                if (!(b & 0x80))
                    break;
            }
            tick += delta;
            if (at >= end)
                break;
            if (midi[at] & 0x80)
                status = midi[at++];
            if (status == 0xFF || status == 0xF0 || status == 0xF7) {  // meta or system exclusive
                const int type = status == 0xFF && at < end ? midi[at++] : -1;
                uint32_t length = 0;
                while (at < end) {
                    const uint8_t b = midi[at++];
                    length = length << 7 | (b & 0x7F);
                    if (!(b & 0x80))
                        break;
                }
                if (type >= 0 && at + length <= end)
                    meta(index, type, at, length);
                at += length;
                status = 0;
                continue;
            }
            if (status == 0)
                break;  // data without a status: not a file we can read further
            event(index, status, at, tick);
            const int kind = status >> 4;
            at += (kind == 0xC || kind == 0xD) ? 1 : 2;
        }
        index += track;
        pos = end;
    }
}

} // namespace

std::optional<double> midiseconds(const std::vector<uint8_t>& midi) {
    return plat::midilength(midi);
}

std::vector<uint8_t> keepchannels(const std::vector<uint8_t>& midi, uint32_t keep) {
    std::vector<uint8_t> out = midi;
    walk(
        midi,
        [&](int, uint8_t status, size_t at, uint32_t) {
            if (status >> 4 == 0x9 && at + 1 < out.size() && !(keep >> (status & 0x0F) & 1))
                out[at + 1] = 0;
        },
        [](int, int, size_t, uint32_t) {});
    return out;
}

std::vector<trackpart> partsof(const std::vector<uint8_t>& midi) {
    std::vector<trackpart> parts;
    const auto grow = [&](int index) {
        if (parts.size() <= static_cast<size_t>(index))
            parts.resize(static_cast<size_t>(index) + 1);
    };
    walk(
        midi,
        [&](int index, uint8_t status, size_t at, uint32_t) {
            grow(index);
            if (status >> 4 == 0x9 && at + 1 < midi.size() && midi[at + 1] > 0)
                parts[static_cast<size_t>(index)].channels |= 1u << (status & 0x0F);
        },
        [&](int index, int type, size_t at, uint32_t length) {
            grow(index);
            if (type == 0x03)
                parts[static_cast<size_t>(index)].name.assign(midi.begin() + static_cast<long>(at),
                                                              midi.begin() + static_cast<long>(at + length));
        });
    return parts;
}

std::optional<groove> grooveof(const std::vector<uint8_t>& midi) {
    if (midi.size() < 14 || !std::equal(midi.begin(), midi.begin() + 4, "MThd"))
        return std::nullopt;
    const uint32_t division = uint32_t(midi[12]) << 8 | midi[13];
    if (division == 0 || division & 0x8000 || division % 4)
        return std::nullopt;
    const uint32_t sixteenth = division / 4, bar = 4 * division;
    // Every note with its start and length, matched note-on to note-off per track, channel and key.
    struct sounding {
        uint32_t start;
        bool on = false;
    };
    std::map<std::tuple<int, int, int>, sounding> open;
    std::vector<std::tuple<uint32_t, uint32_t, int, int>> notes;  // start, length, channel, key
    uint32_t end = 0;
    walk(
        midi,
        [&](int index, uint8_t status, size_t at, uint32_t tick) {
            const int kind = status >> 4;
            if ((kind != 0x8 && kind != 0x9) || at + 1 >= midi.size())
                return;
            const bool on = kind == 0x9 && midi[at + 1] > 0;
            sounding& s = open[{index, status & 0x0F, midi[at]}];
            if (s.on)
                notes.emplace_back(s.start, tick - s.start, status & 0x0F, midi[at]);
            s = {tick, on};
        },
        [&](int, int, size_t, uint32_t) {});
    for (const auto& n : notes)
        end = std::max(end, std::get<0>(n) + std::get<1>(n));
    groove g;
    if (notes.empty())
        return g;
    size_t off = 0;
    std::vector<std::vector<std::tuple<uint32_t, uint32_t, int, int>>> bars((end + bar - 1) / bar);
    for (const auto& n : notes) {
        off += std::get<0>(n) % sixteenth != 0;
        auto inbar = n;
        std::get<0>(inbar) %= bar;
        bars[std::get<0>(n) / bar].push_back(inbar);
    }
    g.offgrid = static_cast<double>(off) / static_cast<double>(notes.size());
    g.bars = static_cast<int>(bars.size());
    // The same bars with every start rounded to the grid and the lengths left out: what is left is
    // which notes play on which sixteenth.
    auto coarse = bars;
    for (auto& b : coarse) {
        for (auto& n : b) {
            std::get<0>(n) = (std::get<0>(n) + sixteenth / 2) / sixteenth;
            std::get<1>(n) = 0;
        }
    }
    const auto repeats = [](std::vector<std::vector<std::tuple<uint32_t, uint32_t, int, int>>>& all) {
        for (auto& b : all)
            std::sort(b.begin(), b.end());
        int n = 0;
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = 0; j < all.size(); ++j)
                if (i != j && all[i] == all[j]) {
                    ++n;
                    break;
                }
        return n;
    };
    g.repeatedbars = repeats(bars);
    g.repeatedongrid = repeats(coarse);
    return g;
}

} // namespace audiogen
