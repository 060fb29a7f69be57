// Standard MIDI File reader for the music tests: walks every chunk and event, pairs notes, keeps tempos.
#include "midireader.h"

#include <algorithm>
#include <map>

namespace midireader {
namespace {

// Decodes a whole MIDI file held in memory into tracks of notes, bends and program choices on
// absolute ticks, and converts ticks to seconds. parse reads the header, then gives each track
// chunk its own bounded cursor, so a bad length ends in an exception and not in bytes of the next
// chunk. Tempo changes and the counts of unpaired notes are pooled over the tracks in the song.
// song::seconds depends on the tempo order that parse establishes at its end.
class cursor {
public:
    cursor(const std::vector<uint8_t>& b, size_t from, size_t to) : bytes(b), pos(from), end(to) {}
    bool done() const { return pos >= end; }
    uint8_t byte() {
        if (pos >= end)
            throw std::runtime_error("midi: unexpected end of data");
        return bytes[pos++];
    }
    uint8_t peek() const {
        if (pos >= end)
            throw std::runtime_error("midi: unexpected end of data");
        return bytes[pos];
    }
    uint32_t be(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | byte();
        return v;
    }
    // Seven bits per byte, high group first, with the top bit set on all but the last byte: 0x81
    // 0x48 gives (1 << 7) | 72 = 200.
    uint32_t vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return v;
        }
        throw std::runtime_error("midi: variable-length quantity longer than 4 bytes");
    }
    void skip(uint32_t n) {
        // Comparing with what is left, not adding n to pos, avoids overflow; pos never exceeds
        // end, so the subtraction cannot wrap.
        if (n > end - pos)
            throw std::runtime_error("midi: event runs past its chunk");
        pos += n;
    }
    size_t position() const { return pos; }

private:
    const std::vector<uint8_t>& bytes;
    size_t pos, end;
};

} // namespace

// Sums each stretch between tempo changes at the tempo then in force, starting from the MIDI
// default of 500000 microseconds per quarter. With division 480 and no tempo events, tick 960
// gives 960 * 500000 / 480 / 1e6 = 1 second.
double song::seconds(uint32_t tick) const {
    double total = 0;
    uint32_t at = 0, tempo = 500000;
    for (const auto& [t, micros] : tempos) {
        if (t >= tick)
            break;
        total += double(t - at) * tempo / division / 1e6;
        at = t;
        tempo = micros;
    }
    return total + double(tick - at) * tempo / division / 1e6;
}

song parse(const std::vector<uint8_t>& bytes) {
    song s;
    cursor head(bytes, 0, bytes.size());
    if (head.be(4) != 0x4D546864 || head.be(4) != 6)
        throw std::runtime_error("midi: no MThd chunk of 6 bytes");
    s.format = static_cast<int>(head.be(2));
    uint32_t count = head.be(2);
    s.division = static_cast<int>(head.be(2));
    if (s.division == 0 || s.division & 0x8000)
        throw std::runtime_error("midi: only ticks-per-quarter timing is expected");
    size_t pos = head.position();
    for (uint32_t n = 0; n < count; ++n) {
        cursor c(bytes, pos, bytes.size());
        if (c.be(4) != 0x4D54726B)
            throw std::runtime_error("midi: missing MTrk chunk");
        uint32_t length = c.be(4);
        size_t start = c.position();
        if (length > bytes.size() - start)
            throw std::runtime_error("midi: track chunk runs past the file");
        cursor t(bytes, start, start + length);
        trackinfo info;
        // Start tick and velocity of each open note, by channel and key. The map is new for each
        // track, so a note-off cannot close a note of another track.
        std::map<std::pair<int, int>, std::vector<std::pair<uint32_t, int>>> sounding;
        uint32_t tick = 0;
        uint8_t status = 0;
        bool ended = false;
        while (!t.done()) {
            if (ended)
                throw std::runtime_error("midi: events after end of track");
            tick += t.vlq();
            // A byte below 0x80 is left unread, since it is the first data byte of an event that
            // reuses the last status. Meta and system exclusive events leave a status that cannot
            // be reused.
            if (t.peek() & 0x80)
                status = t.byte();
            else if (status == 0 || status >= 0xF0)
                throw std::runtime_error("midi: running status without a previous channel event");
            if (status == 0xFF) {
                uint8_t type = t.byte();
                uint32_t len = t.vlq();
                if (type == 0x51) {
                    if (len != 3)
                        throw std::runtime_error("midi: tempo event of wrong length");
                    s.tempos.emplace_back(tick, t.be(3));
                } else {
                    t.skip(len);
                }
                if (type == 0x2F) {
                    ended = true;
                    info.endtick = tick;
                }
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                t.skip(t.vlq());
                continue;
            }
            int channel = status & 0x0F;
            int kind = status & 0xF0;
            info.channels.push_back(channel);
            int a = t.byte();
            // Program change and channel pressure carry a single data byte; reading a second would
            // swallow the next delta time.
            int b = (kind == 0xC0 || kind == 0xD0) ? 0 : t.byte();
            if (a > 127 || b > 127)
                throw std::runtime_error("midi: data byte with the high bit set");
            if (kind == 0xC0)
                info.programs.emplace_back(channel, a);
            // Low seven bits come first: a = 0 and b = 64 give 8192, the centre.
            if (kind == 0xE0)
                info.bends.push_back({tick, channel, a | b << 7});
            if (kind == 0x90 && b > 0) {
                sounding[{channel, a}].emplace_back(tick, b);
            } else if (kind == 0x80 || (kind == 0x90 && b == 0)) {
                auto& open = sounding[{channel, a}];
                if (open.empty()) {
                    ++s.unmatchedoffs;
                } else {
                    // The oldest open note closes first: starts at 0 and 10 with offs at 20 and 30
                    // give 0-20 and 10-30.
                    info.notes.push_back({open.front().first, tick, channel, a, open.front().second});
                    open.erase(open.begin());
                }
            }
        }
        if (!ended)
            throw std::runtime_error("midi: track without end-of-track event");
        for (const auto& [key, open] : sounding)
            s.hangingnotes += static_cast<int>(open.size());
        // Notes were stored in order of release, so they need sorting by start.
        std::sort(info.notes.begin(), info.notes.end(), [](const note& x, const note& y) { return x.start < y.start; });
        s.tracks.push_back(std::move(info));
        pos = start + length;
    }
    if (pos != bytes.size())
        throw std::runtime_error("midi: trailing bytes after the last track");
    // Tempo events may come from several tracks; out of order, the unsigned tick differences in
    // song::seconds would wrap.
    std::stable_sort(s.tempos.begin(), s.tempos.end());
    return s;
}

} // namespace midireader
