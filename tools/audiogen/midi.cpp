// Standard MIDI File writer: variable-length quantities, channel and meta events, format 1 files.
#include "audiogen/midi.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace audiogen::midi {
namespace {

// Collects the events and notes of each track at absolute ticks, then turns them into the bytes of
// a MIDI file. Methods that add something check their arguments first, so a refused call stores
// nothing; events are kept as finished message bytes, notes as start and length. The file function
// writes the header and asks each track for its chunk, where notes become on and off messages,
// everything is sorted and ticks become deltas. Writing leaves a track unchanged, whereas retime
// alters the stored notes and so has to come before it.
void checkrange(int value, int low, int high, const char* what) {
    if (value < low || value > high)
        throw std::invalid_argument(std::string("midi: ") + what + " out of range");
}

void append32be(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void append16be(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

} // namespace

// Builds the bytes from last to first: the low 7 bits go in with the high bit clear, then each
// higher group is put in front with it set. 200 becomes 0x81 0x48, and 0 still gives one zero
// byte.
std::vector<uint8_t> vlq(uint32_t value) {
    if (value > 0x0FFFFFFFu)
        throw std::invalid_argument("midi: variable-length quantity too large");
    std::vector<uint8_t> out{static_cast<uint8_t>(value & 0x7F)};
    while (value >>= 7)
        out.insert(out.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

void track::name(const std::string& text) {
    std::vector<uint8_t> bytes{0xFF, 0x03};
    auto len = vlq(static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), len.begin(), len.end());
    bytes.insert(bytes.end(), text.begin(), text.end());
    events.push_back({0, std::move(bytes)});
}

void track::tempo(uint32_t tick, double bpm) {
    // Written as a negated test so that a NaN is refused too. The lower bound keeps the result
    // within the three bytes stored below: at 3.6 bpm it would be 16,666,667 against a limit of
    // 16,777,215. 120 bpm gives 500,000.
    if (!(bpm > 3.6 && bpm < 60000))
        throw std::invalid_argument("midi: tempo out of range");
    auto micros = static_cast<uint32_t>(std::lround(60'000'000.0 / bpm));
    events.push_back({tick, {0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                             static_cast<uint8_t>(micros)}});
}

void track::timesignature(uint32_t tick, int numerator, int denominator) {
    checkrange(numerator, 1, 255, "time signature");
    int power = 0;
    // The event stores the exponent, not the denominator, so 8 is written as 3. A denominator of 6
    // stops at power 3, where 8 differs from it, and 0 stops at power 0, where 1 does; the test
    // below refuses both.
    while ((1 << power) < denominator)
        ++power;
    if ((1 << power) != denominator || power > 6)
        throw std::invalid_argument("midi: time signature denominator must be a power of two");
    events.push_back({tick, {0xFF, 0x58, 0x04, static_cast<uint8_t>(numerator), static_cast<uint8_t>(power), 24, 8}});
}

void track::program(uint32_t tick, int channel, int prog) {
    checkrange(channel, 0, 15, "channel");
    checkrange(prog, 0, 127, "program");
    events.push_back({tick, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(prog)}});
}

void track::control(uint32_t tick, int channel, int controller, int value) {
    checkrange(channel, 0, 15, "channel");
    checkrange(controller, 0, 127, "controller");
    checkrange(value, 0, 127, "controller value");
    events.push_back({tick, {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(controller),
                             static_cast<uint8_t>(value)}});
}

void track::pitchbend(uint32_t tick, int channel, int value) {
    checkrange(channel, 0, 15, "channel");
    checkrange(value, 0, 16383, "pitch bend");
    // The 14-bit value is split into two 7-bit data bytes, low half first: 8192 goes out as 0x00
    // 0x40.
    events.push_back({tick, {static_cast<uint8_t>(0xE0 | channel), static_cast<uint8_t>(value & 0x7F),
                             static_cast<uint8_t>(value >> 7)}});
}

void track::note(uint32_t tick, uint32_t length, int channel, int key, int velocity) {
    checkrange(channel, 0, 15, "channel");
    checkrange(key, 0, 127, "key");
    // Zero is refused because a note-on with velocity 0 means a note-off to a MIDI reader.
    checkrange(velocity, 1, 127, "velocity");
    if (length == 0)
        throw std::invalid_argument("midi: note without length");
    notes.push_back({tick, length, static_cast<uint8_t>(channel), static_cast<uint8_t>(key),
                     static_cast<uint8_t>(velocity)});
}

void track::retime(const std::function<uint32_t(const noteevent&)>& when, uint32_t end) {
    for (noteevent& n : notes) {
        const uint32_t start = when(n);
        // A start at the end itself is refused as well, since it would leave the note no length.
        // The check also keeps the unsigned subtraction below from wrapping.
        if (start >= end)
            throw std::invalid_argument("midi: a note moved past the end");
        // With an end of 1920, a note of 480 ticks moved to 1680 is shortened to 240.
        n.length = std::min(n.length, end - start);
        n.tick = start;
    }
}

std::vector<uint8_t> track::chunk(uint32_t end) const {
    // Order within one tick: meta and controller events, then note-offs, then note-ons, so that
    // a note ending where the next one starts never swallows it.
    struct timed {
        uint32_t tick;
        int rank;
        // Position at which the entry was added, used as the last tie-break. std::sort does not
        // keep equal elements in order, and messages of one tick and rank, such as a controller
        // change before a program change, must stay as they were added.
        size_t seq;
        std::vector<uint8_t> bytes;
    };
    std::vector<timed> all;
    for (const event& e : events)
        all.push_back({e.tick, 0, all.size(), e.bytes});

    // Per channel and key, cut a note short where the next one of the same key starts.
    std::map<std::pair<int, int>, std::vector<noteevent>> bykey;
    for (const noteevent& n : notes)
        bykey[{n.channel, n.key}].push_back(n);
    for (auto& [key, list] : bykey) {
        // Stability matters for notes with the same start: the one added last stays last, and that
        // is the one that survives the cut below.
        std::stable_sort(list.begin(), list.end(), [](const noteevent& a, const noteevent& b) { return a.tick < b.tick; });
        for (size_t i = 0; i < list.size(); ++i) {
            const noteevent& n = list[i];
            uint32_t off = n.tick + n.length;
            // The list is sorted by start, so looking at the next note alone is enough. A note at
            // 0 lasting 480 with the same key again at 240 gets its note-off at 240.
            if (i + 1 < list.size())
                off = std::min(off, list[i + 1].tick);
            if (off == n.tick)
                continue;  // two notes on the same key at once: keep the later one only
            all.push_back({n.tick, 2, all.size(), {static_cast<uint8_t>(0x90 | n.channel), n.key, n.velocity}});
            all.push_back({off, 1, all.size(), {static_cast<uint8_t>(0x80 | n.channel), n.key, 0x40}});
        }
    }
    std::sort(all.begin(), all.end(), [](const timed& a, const timed& b) {
        if (a.tick != b.tick)
            return a.tick < b.tick;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.seq < b.seq;
    });

    std::vector<uint8_t> body;
    uint32_t now = 0;
    for (const timed& t : all) {
        // The list is sorted by tick, so this never goes below zero. The first delta counts from
        // tick 0.
        auto delta = vlq(t.tick - now);
        body.insert(body.end(), delta.begin(), delta.end());
        body.insert(body.end(), t.bytes.begin(), t.bytes.end());
        now = t.tick;
    }
    // Taking the later of the two keeps the subtraction from wrapping when an event lies past the
    // end; the end-of-track event then follows it with a delta of 0.
    auto delta = vlq(std::max(end, now) - now);
    body.insert(body.end(), delta.begin(), delta.end());
    body.insert(body.end(), {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> out{'M', 'T', 'r', 'k'};
    // The length covers the end-of-track event but not the eight bytes of chunk name and length,
    // so the body has to be complete first.
    append32be(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> file(uint16_t division, const std::vector<track>& tracks, uint32_t end) {
    if (tracks.empty() || tracks.size() > 0xFFFF)
        throw std::invalid_argument("midi: a file needs between 1 and 65535 tracks");
    // The top bit of this field selects a timecode-based division instead of ticks per quarter
    // note, so it must stay clear.
    if (division == 0 || division > 0x7FFF)
        throw std::invalid_argument("midi: ticks per quarter note must be 1 to 32767");
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    // Six bytes of header data follow: format, track count and division, two bytes each.
    append32be(out, 6);
    append16be(out, 1);
    append16be(out, static_cast<uint16_t>(tracks.size()));
    append16be(out, division);
    for (const track& t : tracks) {
        auto c = t.chunk(end);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

} // namespace audiogen::midi
