// Text notation for melodies, chords and rhythm patterns, turned into MIDI notes.
#include "audiogen/score.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace audiogen {
namespace {

// Channels are 0-based here, so 9 is what MIDI calls channel 10, the General MIDI percussion
// channel.
constexpr int drumchannel = 9;
constexpr double pi = 3.14159265358979323846;

// Consumes the letter and accidental from the caller's view, so what remains is the octave for
// `keyof` or the chord quality for `chordof`. Case tells a flat from a note: in "Bb5" the 'B' is
// the letter, the 'b' lowers it and "5" is left over.
int pitchclass(std::string_view& s) {
    if (s.empty())
        throw std::invalid_argument("score: missing note letter");
    constexpr std::array<int, 7> letters{9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = s.front();
    if (letter < 'A' || letter > 'G')
        throw std::invalid_argument("score: bad note letter in '" + std::string(s) + "'");
    int pc = letters[letter - 'A'];
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '#') {
        ++pc;
        s.remove_prefix(1);
    } else if (!s.empty() && s.front() == 'b') {
        --pc;
        s.remove_prefix(1);
    }
    // Wraps the two spellings that leave the octave: Cb gives -1 and becomes 11, B# gives 12 and
    // becomes 0. The octave change this hides is put back in `keyof`.
    return (pc + 12) % 12;
}

// The floor is 1 rather than 0 because a MIDI note-on with velocity 0 means note-off, so a very
// quiet note would vanish.
int clampvelocity(int v) {
    return std::clamp(v, 1, 127);
}

// The sounding part of a note: a sixteenth of 120 ticks at gate 0.9 sounds for 108. At least one
// tick remains however small the gate.
uint32_t gated(uint32_t length, double gate) {
    return std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(length * gate)));
}

} // namespace

int variation(uint32_t tick, int key, int spread) {
    if (spread <= 0)
        return 0;
    // A small integer hash of the note's place: the same note always gets the same offset.
    uint32_t h = tick * 2654435761u ^ static_cast<uint32_t>(key) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    // The remainder spans 2 * spread + 1 values, so the offset is symmetric about zero: a spread
    // of 4 takes h % 9, from 0 to 8, down to -4 to 4. The arithmetic above is unsigned, so its
    // overflow wraps in a defined way.
    return static_cast<int>(h % static_cast<uint32_t>(2 * spread + 1)) - spread;
}

int keyof(std::string_view name) {
    std::string_view s = name;
    int pc = pitchclass(s);
    // The octave number belongs to the letter: "Cb4" is B3 and "B#3" is C4.
    int letteroctaveshift = 0;
    if (name.size() >= 2 && name[1] == 'b' && name[0] == 'C')
        letteroctaveshift = -1;
    if (name.size() >= 2 && name[1] == '#' && name[0] == 'B')
        letteroctaveshift = 1;
    // What is left may be one digit, or a minus sign and one digit. A lone "-" passes this test
    // but is caught below, once the sign is removed and nothing remains.
    if (s.empty() || s.size() > 2)
        throw std::invalid_argument("score: bad octave in '" + std::string(name) + "'");
    int octave = 0;
    bool negative = s.front() == '-';
    if (negative)
        s.remove_prefix(1);
    if (s.size() != 1 || s.front() < '0' || s.front() > '9')
        throw std::invalid_argument("score: bad octave in '" + std::string(name) + "'");
    octave = (s.front() - '0') * (negative ? -1 : 1);
    // Octave -1 starts at key 0, hence the + 1: "C4" is (4 + 1) * 12 + 0 = 60, and "Cb4" is (4 + 1
    // - 1) * 12 + 11 = 59.
    int key = (octave + 1 + letteroctaveshift) * 12 + pc;
    if (key < 0 || key > 127)
        throw std::invalid_argument("score: note out of range: " + std::string(name));
    return key;
}

// The order of the intervals matters: `pattern` picks its '3', '5' and '7' steps by index 1, 2 and
// 3. For "sus4" index 1 is therefore the fourth, and triads have no index 3.
chord chordof(std::string_view symbol) {
    std::string_view s = symbol;
    chord c;
    c.root = pitchclass(s);
    if (s == "")
        c.intervals = {0, 4, 7};
    else if (s == "m")
        c.intervals = {0, 3, 7};
    else if (s == "7")
        c.intervals = {0, 4, 7, 10};
    else if (s == "m7")
        c.intervals = {0, 3, 7, 10};
    else if (s == "maj7")
        c.intervals = {0, 4, 7, 11};
    else if (s == "m7b5")
        c.intervals = {0, 3, 6, 10};
    else if (s == "dim")
        c.intervals = {0, 3, 6};
    else if (s == "sus4")
        c.intervals = {0, 5, 7};
    else
        throw std::invalid_argument("score: unknown chord '" + std::string(symbol) + "'");
    return c;
}

std::vector<int> voicing(const chord& c, int low) {
    std::vector<int> keys;
    for (int interval : c.intervals) {
        int pc = (c.root + interval) % 12;
        // Lifts the tone to the first key at or above `low` with its pitch class; the second + 12
        // and % 12 are needed because % keeps the sign of a negative difference. C major from low
        // 40 gives C 48, E 40 and G 43, so after sorting the root need not be the lowest key.
        int key = low + ((pc - low) % 12 + 12) % 12;
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

uint32_t melody(midi::track& t, int channel, uint32_t at, std::string_view text, int velocity, int bars,
                double gate, int transpose) {
    uint32_t pos = 0;
    while (!text.empty()) {
        size_t space = text.find(' ');
        std::string_view token = text.substr(0, space);
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
        // Repeated spaces produce empty tokens, which are skipped, so the text can be aligned
        // freely.
        if (token.empty())
            continue;
        // The accent mark stands after the length, as in "E5:2>", and has to come off before the
        // digits are read.
        bool accent = token.back() == '>';
        if (accent)
            token.remove_suffix(1);
        size_t colon = token.find(':');
        if (colon == std::string_view::npos || colon + 1 >= token.size())
            throw std::invalid_argument("score: note without length: " + std::string(token));
        int sixteenths = 0;
        for (char ch : token.substr(colon + 1)) {
            if (ch < '0' || ch > '9')
                throw std::invalid_argument("score: bad length: " + std::string(token));
            sixteenths = sixteenths * 10 + (ch - '0');
        }
        if (sixteenths == 0)
            throw std::invalid_argument("score: zero length: " + std::string(token));
        uint32_t length = static_cast<uint32_t>(sixteenths) * step;
        std::string_view name = token.substr(0, colon);
        // The velocity offset is taken from the untransposed key, so the same melody written at
        // another transposition keeps its dynamics note for note.
        if (name != "r")
            t.note(at + pos, gated(length, gate), channel, keyof(name) + transpose,
                   clampvelocity(velocity + (accent ? 14 : 0) + variation(at + pos, keyof(name), 4)));
        // Time advances by the full written length, not the gated one; the gate only leaves a gap
        // before the next note. Rests advance it too.
        pos += length;
    }
    // The total is checked after the notes have been written, so `t` already holds them when this
    // throws. Two bars must come to 3840 ticks, or 32 sixteenths.
    if (pos != static_cast<uint32_t>(bars) * barticks)
        throw std::invalid_argument("score: melody of " + std::to_string(pos / step) + " sixteenths, expected " +
                                    std::to_string(bars * 16));
    return pos;
}

void pattern(midi::track& t, int channel, uint32_t at, const chord& first, std::string_view text, int low,
             int velocity, double gate, const chord* second, const chord* next) {
    std::string steps;
    for (char ch : text)
        if (ch != ' ')
            steps += ch;
    if (steps.size() != 16)
        throw std::invalid_argument("score: a pattern bar needs 16 steps: " + std::string(text));
    for (size_t i = 0; i < steps.size(); ++i) {
        char ch = steps[i];
        // A '-' was already counted into the length of the note it extends. One at the start of
        // the bar or after a '.' has nothing to hold and stays silent.
        if (ch == '-' || ch == '.')
            continue;
        // The chord is chosen by the step a note starts on, so a note held across the middle of
        // the bar keeps the first chord.
        const chord& c = second && i >= 8 ? *second : first;
        std::vector<int> voiced = voicing(c, low);
        // The root is placed by voicing a one-tone chord, because the lowest key of `voiced` may
        // be another chord tone.
        int root = voicing(chord{c.root, {0}}, low).front();
        auto tone = [&](int interval) { return root + interval; };
        size_t end = i + 1;
        while (end < steps.size() && steps[end] == '-')
            ++end;
        // The holds after a step lengthen it before gating: "R---" is 4 steps, 480 ticks, and
        // sounds for 408 at gate 0.85.
        uint32_t length = gated(static_cast<uint32_t>(end - i) * step, gate);
        uint32_t tick = at + static_cast<uint32_t>(i) * step;
        int accent = (i % 4 == 0) ? 8 : 0;
        std::vector<int> keys;
        switch (ch) {
        case 'R': keys = {root}; break;
        case 'O': keys = {root + 12}; break;
        case '3': keys = {tone(c.intervals.at(1))}; break;
        case '5': keys = {tone(c.intervals.at(2))}; break;
        case '7': keys = {tone(c.intervals.size() > 3 ? c.intervals[3] : 12)}; break;
        case 'p':
            if (next) {
                int target = voicing(chord{next->root, {0}}, low).front();
                // When the root of `next` sits exactly on `low`, the semitone below would leave
                // the register, so the same pitch class an octave higher is used. With low 36, a
                // next root of F (41) is approached from 40, and one of C (36) from 47.
                keys = {target - 1 < low ? target + 11 : target - 1};
            } else {
                keys = {tone(c.intervals.at(2))};
            }
            break;
        case 'x': keys = voiced; break;
        case 'X': keys = voiced; accent += 14; break;
        default:
            if (ch >= 'a' && ch <= 'f') {
                size_t index = static_cast<size_t>(ch - 'a');
                // The quotient counts octaves and the remainder picks the tone: on a triad 'd' has
                // index 3, which gives the lowest tone plus 12.
                keys = {voiced[index % voiced.size()] + 12 * static_cast<int>(index / voiced.size())};
                break;
            }
            throw std::invalid_argument(std::string("score: bad pattern step '") + ch + "'");
        }
        // Each key has its own offset, so the tones of a chord differ slightly in velocity.
        for (int key : keys)
            t.note(tick, length, channel, key, clampvelocity(velocity + accent + variation(tick, key, 4)));
    }
}

void vibrato(midi::track& t, int channel, uint32_t minlength, double bpm, double hz, double depth) {
    const double secondspertick = 60.0 / bpm / ppq;
    // Ticks between bend events, at least 1 so that the loop below advances. At 120 bpm a tick is
    // about 1.04 ms, so 20 ms rounds to 19 ticks.
    const auto every = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(0.02 / secondspertick)));
    const std::vector<midi::track::noteevent> notes = t.allnotes();
    for (const auto& n : notes) {
        if (n.channel != channel || n.length < minlength)
            continue;
        const uint32_t from = n.tick + n.length / 3, end = n.tick + n.length;
        // The fade takes half of the remaining time: a 480-tick note starts to waver at tick 160
        // and reaches full depth at 320.
        const double fade = (end - from) / 2.0;
        for (uint32_t tick = from; tick < end; tick += every) {
            const double x = tick - from;
            const double amount = depth * std::min(1.0, x / fade) * std::sin(2 * pi * hz * x * secondspertick);
            // Bend values are centred on 8192, and 8192 steps span the two semitones of the range,
            // so a depth of 0.25 swings by 1024. The clamp keeps the value within MIDI's 14 bits.
            t.pitchbend(tick, channel, std::clamp(8192 + static_cast<int>(std::lround(amount / 2 * 8192)), 0, 16383));
        }
        // Pitch bend acts on the whole channel, so without this reset the next note would start
        // detuned.
        t.pitchbend(end, channel, 8192);
    }
}

void echo(const midi::track& from, int channel, midi::track& to, int tochannel, uint32_t delay, double scale,
          uint32_t loop) {
    for (const auto& n : from.allnotes()) {
        if (n.channel != channel)
            continue;
        // With a loop of 7680 ticks, a note at 7560 delayed by 360 comes round to 240. `loop` must
        // not be zero. The result is always below `loop`, so the cut length on the next line keeps
        // at least one tick of room.
        uint32_t tick = (n.tick + delay) % loop;
        uint32_t length = std::min(n.length, loop - tick);
        to.note(tick, length, tochannel, n.key, clampvelocity(static_cast<int>(std::lround(n.velocity * scale))));
    }
}

void drums(midi::track& t, uint32_t at, int key, std::string_view text, int velocity) {
    std::string steps;
    for (char ch : text)
        if (ch != ' ')
            steps += ch;
    if (steps.size() != 16)
        throw std::invalid_argument("score: a drum bar needs 16 steps: " + std::string(text));
    for (size_t i = 0; i < steps.size(); ++i) {
        int v = 0;
        switch (steps[i]) {
        case 'X': v = velocity + 18; break;
        case 'x': v = velocity; break;
        case 'o': v = velocity - 35; break;
        // Inside the switch, `continue` moves on to the next step of the bar, so no note is
        // written for silence.
        case '.': continue;
        default: throw std::invalid_argument(std::string("score: bad drum step '") + steps[i] + "'");
        }
        const uint32_t tick = at + static_cast<uint32_t>(i) * step;
        // Hits have a fixed length of half a step, 60 ticks; there is no hold character as in
        // `pattern`. The variation is added before clamping, so a ghost note of a quiet line still
        // has velocity 1 or more.
        t.note(tick, step / 2, drumchannel, key, clampvelocity(v + variation(tick, key, 6)));
    }
}

} // namespace audiogen
