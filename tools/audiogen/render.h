// Renders the generated sounds the way the game plays them: through the platform's audio device on
// SDL's disk driver, with the game's MIDI player and soundfont and its effect conversion.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace audiogen {

// Stereo sound at the device's rate, in full-scale units (1.0 = full scale).
struct stereo {
    int rate = 0;
    std::vector<double> left, right;
    size_t frames() const { return left.size(); }
};

// Holds the audio device open on the disk driver, writing its mix into a scratch file of its own, for
// as long as it lives. Only one may exist at a time, and nothing else may use the device meanwhile.
// Every render finds its sound in the capture by the frames it sits at and lets the device settle
// before it returns, so a busy machine makes a render slower, never different.
class rendersession {
public:
    rendersession();
    ~rendersession();
    rendersession(const rendersession&) = delete;
    rendersession& operator=(const rendersession&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // `seconds` of a MIDI file played by the game's music player, looping as in the game, from its
    // first sound on. The game's player begins a file at its first note (any silence before it is
    // skipped), so a part that starts late in the tune is heard from its first note too. None (and
    // `error()` says why) when it cannot be played.
    std::optional<stereo> music(const std::vector<uint8_t>& midi, double seconds);
    // A WAV file's samples as the device plays them (converted to 44.1 kHz stereo), centred.
    std::optional<stereo> effect(const std::vector<uint8_t>& wav);
    // The same effect played through the device's mix with the game's pan (-10000 full left to
    // +10000 full right), as captured from its output: what a player hears of it in play.
    std::optional<stereo> played(const std::vector<uint8_t>& wav, int32_t pan);

private:
    std::string dir_, capture_, error_;
    bool ok_ = false;
};

// A copy of a standard MIDI file in which only the notes of the channels in `keep` (bit n for
// channel n, 0-based) sound: every other note-on gets velocity 0. Everything else is left as it is.
std::vector<uint8_t> keepchannels(const std::vector<uint8_t>& midi, uint32_t keep);

// Playing time of a standard MIDI file as the game's player measures it; none if it is not one.
std::optional<double> midiseconds(const std::vector<uint8_t>& midi);

// A track of a standard MIDI file: its name and the channels its notes sound on (bit n: channel n).
struct trackpart {
    std::string name;
    uint32_t channels = 0;
};
std::vector<trackpart> partsof(const std::vector<uint8_t>& midi);

// How a tune's notes sit in time and how much its bars vary.
struct groove {
    double offgrid = 0;    // share of the notes that start off the sixteenth-note grid
    int bars = 0;
    int repeatedbars = 0;  // bars whose notes (channels, keys, starts and lengths; velocity aside) equal another bar's
    int repeatedongrid = 0;  // the same with starts rounded to the sixteenth and lengths aside
};
// None if it is not a standard MIDI file with a tick-based division.
std::optional<groove> grooveof(const std::vector<uint8_t>& midi);

} // namespace audiogen
