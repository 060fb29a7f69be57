// A tiny Standard MIDI File writer: tracks of timed events, written as a format 1 file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace audiogen::midi {

// Variable-length quantity: 7 bits per byte, most significant first, high bit set on all but the last.
// Values above 0x0FFFFFFF do not fit the format and are refused with std::invalid_argument.
std::vector<uint8_t> vlq(uint32_t value);

// One track. Events are collected with absolute tick times in any order and sorted when written.
class track {
public:
    void name(const std::string& text);                           // track name, at tick 0
    void tempo(uint32_t tick, double bpm);                         // microseconds per quarter note
    void timesignature(uint32_t tick, int numerator, int denominator);
    void program(uint32_t tick, int channel, int program);         // channel 0-15, program 0-127
    void control(uint32_t tick, int channel, int controller, int value);
    // Pitch bend, 0 to 16383 with 8192 the note's own pitch.
    void pitchbend(uint32_t tick, int channel, int value);
    // A note from `tick` lasting `length` ticks. A note that starts while the same key still sounds
    // on the same channel cuts the earlier one short, so every note-on has exactly one note-off.
    void note(uint32_t tick, uint32_t length, int channel, int key, int velocity);

    // The "MTrk" chunk, closed by an end-of-track event at `end` (or at the last event if later).
    std::vector<uint8_t> chunk(uint32_t end) const;

    size_t notecount() const { return notes.size(); }

    struct noteevent {
        uint32_t tick, length;
        uint8_t channel, key, velocity;
    };
    // Every note written so far, in the order written (before any cutting).
    const std::vector<noteevent>& allnotes() const { return notes; }
    // Moves every note to the start `when` gives it, keeping its length but ending it by `end` at the
    // latest (a loop's end): for playing ahead of or behind the beat.
    void retime(const std::function<uint32_t(const noteevent&)>& when, uint32_t end);

private:
    struct event {
        uint32_t tick;
        std::vector<uint8_t> bytes;
    };
    std::vector<event> events;
    std::vector<noteevent> notes;
};

// A format 1 file: the first track normally carries tempo and time signature, the rest the parts.
// `division` is the number of ticks per quarter note. Every track ends at tick `end`.
std::vector<uint8_t> file(uint16_t division, const std::vector<track>& tracks, uint32_t end);

} // namespace audiogen::midi
