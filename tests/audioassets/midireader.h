// A small Standard MIDI File reader for checking the generated music: notes, programs and tempo.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace midireader {

struct note {
    uint32_t start, end;  // ticks
    int channel, key, velocity;
};

struct bend {
    uint32_t tick;
    int channel, value;  // 0 to 16383, 8192 in the centre
};

struct trackinfo {
    uint32_t endtick = 0;            // tick of the end-of-track event
    std::vector<note> notes;
    std::vector<std::pair<int, int>> programs;  // (channel, program) in order
    std::vector<int> channels;       // channels used by any channel event
    std::vector<bend> bends;         // pitch bends in order
};

struct song {
    int format = -1;
    int division = 0;
    std::vector<trackinfo> tracks;
    std::vector<std::pair<uint32_t, uint32_t>> tempos;  // (tick, microseconds per quarter)
    int unmatchedoffs = 0;           // note-offs with no sounding note
    int hangingnotes = 0;            // notes still sounding at their track's end

    // Seconds from tick 0 to `tick`, following the tempo map (120 bpm until the first tempo event).
    double seconds(uint32_t tick) const;
};

// Parses a whole file; std::runtime_error on any structural fault.
song parse(const std::vector<uint8_t>& bytes);

} // namespace midireader
