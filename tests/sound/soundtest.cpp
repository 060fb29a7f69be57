// Test helpers for the sound tests.
#include "soundtest.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace soundtest {

// Gives sound tests an isolated place to run, turns the raw audio they produce back into samples
// to measure, and builds their WAV, archive and MIDI input. SetUp must run before the audio device
// is opened, because it picks SDL's driver and capture file through environment variables. After
// playback, a test loads that file into a Capture and asks for levels or positions, with ranges
// given in stereo frames. The builders work in memory, except writearchive, which puts its bytes
// on disk.
void ScratchDir::SetUp() {
    olddir_ = std::filesystem::current_path().string();
    std::string templ = (std::filesystem::temp_directory_path() / "dorvel-sound-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    std::filesystem::current_path(dir_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capturepath().c_str(), 1);
}

void ScratchDir::TearDown() {
    // Step out of the scratch directory before deleting it; the error_code overload keeps a failed
    // removal from throwing out of TearDown.
    std::filesystem::current_path(olddir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

Capture Capture::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Capture c;
    // Dividing first keeps whole 4-byte frames only: 11 bytes give 2 frames, so 4 samples, and the
    // last 3 bytes are dropped. A file that can't be opened gives no samples.
    c.samples.resize(bytes.size() / 4 * 2);
    for (size_t i = 0; i < c.samples.size(); ++i)
        c.samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return c;
}

double Capture::energy(int channel, size_t from, size_t to) const {
    double e = 0;
    for (size_t f = from; f < std::min(to, frames()); ++f) {
        const double s = samples[2 * f + static_cast<size_t>(channel)];
        e += s * s;
    }
    return e;
}

int Capture::peak(size_t from, size_t to) const {
    int p = 0;
    // Doubling the default SIZE_MAX wraps to SIZE_MAX - 1, still beyond the sample count, so min
    // picks the real end.
    for (size_t i = 2 * from; i < std::min(2 * to, samples.size()); ++i)
        p = std::max(p, std::abs(static_cast<int>(samples[i])));
    return p;
}

size_t Capture::soundingframes() const {
    size_t n = 0;
    for (size_t f = 0; f < frames(); ++f)
        if (samples[2 * f] != 0 || samples[2 * f + 1] != 0)
            ++n;
    return n;
}

size_t Capture::endofsound() const {
    // f is one past the frame being tested, so the unsigned counter can stop at 0 without
    // wrapping.
    for (size_t f = frames(); f > 0; --f)
        if (samples[2 * f - 2] != 0 || samples[2 * f - 1] != 0)
            return f;
    return 0;
}

size_t Capture::firstabove(int level, size_t from) const {
    for (size_t f = from; f < frames(); ++f)
        if (std::abs(static_cast<int>(samples[2 * f])) >= level || std::abs(static_cast<int>(samples[2 * f + 1])) >= level)
            return f;
    return SIZE_MAX;
}

double Capture::rms(size_t from, size_t to) const {
    // Clip before comparing: an empty or out-of-range span then returns 0 instead of wrapping to -
    // from or dividing by zero.
    to = std::min(to, frames());
    if (to <= from)
        return 0;
    return std::sqrt((energy(0, from, to) + energy(1, from, to)) / (2.0 * static_cast<double>(to - from)));
}

void sleepms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::vector<uint8_t> constantwave(uint16_t channels, uint32_t rate, uint16_t bits, double seconds, int value) {
    // The frame count is truncated before multiplying by channels, so frames stay whole: 0.5 s of
    // stereo at 11025 Hz is 5512 frames, 11024 samples.
    const size_t count = static_cast<size_t>(seconds * rate) * channels;
    std::vector<uint8_t> samples;
    for (size_t i = 0; i < count; ++i) {
        if (bits == 8) {
            samples.push_back(static_cast<uint8_t>(128 + value));
        } else {
            samples.push_back(static_cast<uint8_t>(value & 0xff));
            samples.push_back(static_cast<uint8_t>((value >> 8) & 0xff));
        }
    }
    return writers::wave(channels, rate, bits, samples);
}

void writearchive(const std::string& path, const std::vector<writers::member>& members) {
    const std::vector<uint8_t> bytes = writers::stuff(members);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void putle16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putle32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

MidiTrack& MidiTrack::event(uint32_t delta, std::vector<uint8_t> bytes) {
    // Builds the variable-length delta from its low 7 bits upward, putting each higher group in
    // front with the continuation bit set: 960 becomes 0x87 0x40, and 0 still yields one byte.
    std::vector<uint8_t> vlq{static_cast<uint8_t>(delta & 0x7f)};
    while (delta >>= 7)
        vlq.insert(vlq.begin(), static_cast<uint8_t>((delta & 0x7f) | 0x80));
    bytes_.insert(bytes_.end(), vlq.begin(), vlq.end());
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

MidiTrack& MidiTrack::tempo(uint32_t delta, uint32_t usec) {
    return event(delta, {0xff, 0x51, 3, static_cast<uint8_t>(usec >> 16), static_cast<uint8_t>(usec >> 8), static_cast<uint8_t>(usec)});
}

MidiTrack& MidiTrack::end(uint32_t delta) { return event(delta, {0xff, 0x2f, 0}); }

MidiTrack& MidiTrack::raw(std::vector<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<uint8_t> midifile(uint16_t format, uint16_t division, const std::vector<MidiTrack>& tracks) {
    std::vector<uint8_t> f{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    for (uint16_t v : {format, static_cast<uint16_t>(tracks.size()), division}) {
        f.push_back(static_cast<uint8_t>(v >> 8));
        f.push_back(static_cast<uint8_t>(v));
    }
    for (const MidiTrack& t : tracks) {
        const std::vector<uint8_t>& b = t.bytes();
        f.insert(f.end(), {'M', 'T', 'r', 'k'});
        // The length is taken from the bytes actually appended, so raw() data is counted too; a
        // track without end() gets no end marker here.
        const auto n = static_cast<uint32_t>(b.size());
        f.insert(f.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        f.insert(f.end(), b.begin(), b.end());
    }
    return f;
}

std::vector<uint8_t> heldchord(double seconds) {
    const auto ticks = static_cast<uint32_t>(std::lround(seconds * 960));  // 480 ticks a half second
    MidiTrack t;
    t.tempo(0, 500000).event(0, {0xc0, 19});  // church organ: holds its level while the key is down
    t.event(0, {0x90, 60, 110}).event(0, {0x90, 64, 110}).event(0, {0x90, 67, 110});
    // Only the first release carries the delay; the others follow at delta 0, so all three notes
    // and the track end on the same tick.
    t.event(ticks, {0x80, 60, 0}).event(0, {0x80, 64, 0}).event(0, {0x80, 67, 0});
    t.end(0);
    return midifile(0, 480, {t});
}

} // namespace soundtest
