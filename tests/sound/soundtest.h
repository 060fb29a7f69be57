// Test helpers for the sound tests: a scratch working directory, the disk audio capture and its
// measurements, WAV and MIDI fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/writers.h"

namespace soundtest {

// Runs each test in a fresh empty working directory (archives, "output.txt" and the music file land
// there) and points SDL's disk audio driver at a capture file inside it.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string capturepath() const { return dir_ + "/capture.raw"; }

private:
    std::string dir_;
    std::string olddir_;
};

// The device's mix as written by the disk driver: interleaved 16-bit stereo at 44 100 Hz.
struct Capture {
    std::vector<int16_t> samples;

    static Capture load(const std::string& path);
    size_t frames() const { return samples.size() / 2; }
    // Sum of squares of one channel (0 left, 1 right) over frames [from, to).
    double energy(int channel, size_t from = 0, size_t to = SIZE_MAX) const;
    int peak(size_t from = 0, size_t to = SIZE_MAX) const;
    // Frames whose left or right sample is not 0.
    size_t soundingframes() const;
    // One past the last frame whose left or right sample is not 0 (0 when all are silent).
    size_t endofsound() const;
    // First frame whose magnitude reaches `level`, or SIZE_MAX.
    size_t firstabove(int level, size_t from = 0) const;
    // Root mean square of both channels over frames [from, to).
    double rms(size_t from, size_t to) const;
};

void sleepms(int ms);

// Mono or stereo PCM holding one constant value (a step the mixer passes through unchanged),
// `seconds` long. 8-bit samples are unsigned, so their silence is 128.
std::vector<uint8_t> constantwave(uint16_t channels, uint32_t rate, uint16_t bits, double seconds, int value);
void writearchive(const std::string& path, const std::vector<writers::member>& members);
void putle16(std::vector<uint8_t>& bytes, size_t at, uint16_t v);
void putle32(std::vector<uint8_t>& bytes, size_t at, uint32_t v);

// A tiny standard MIDI file writer: events are appended with their delta time in ticks.
class MidiTrack {
public:
    MidiTrack& event(uint32_t delta, std::vector<uint8_t> bytes);
    MidiTrack& tempo(uint32_t delta, uint32_t usecperquarter);
    MidiTrack& end(uint32_t delta);
    // Bytes exactly as given, for malformed tracks.
    MidiTrack& raw(std::vector<uint8_t> bytes);
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};
std::vector<uint8_t> midifile(uint16_t format, uint16_t division, const std::vector<MidiTrack>& tracks);
// One organ chord held for `seconds` at 120 beats a minute (480 ticks a beat), then the end of track:
// a tune that sounds from its first to its last moment, so any gap around a restart is silence.
std::vector<uint8_t> heldchord(double seconds);

} // namespace soundtest
