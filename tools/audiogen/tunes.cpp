// The two tunes. Each is a loop: the last bar sits on the dominant and falls back into the first.
#include "audiogen/tunes.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "audiogen/midi.h"
#include "audiogen/score.h"

namespace audiogen {
namespace {

// General MIDI programs (numbered from 0) and drum keys used below.
namespace gm {
constexpr int epiano2 = 5, celesta = 8, musicbox = 10, synthbass1 = 38, synthbass2 = 39,
              flute = 73, squarelead = 80, sawlead = 81, warmpad = 89, polysynth = 90, choirpad = 91;
}
namespace drum {
constexpr int kick = 36, sidestick = 37, snare = 38, clap = 39, lowtom = 45, closedhat = 42, openhat = 46,
              midtom = 47, crash = 49, hightom = 50, ride = 51, tambourine = 54, shaker = 70, triangle = 81;
}

// MIDI controllers set at the start of every part (so they are set again on every loop).
constexpr int ccvolume = 7, ccpan = 10, ccreverb = 91, ccchorus = 93;

constexpr int drumchannel = 9;


struct part {
    midi::track track;
    int channel;
};

// A part on its own track and channel. `level` scales the whole tune: the channel volumes are balanced
// against each other, then scaled so that the loudest passages peak around -6 dBFS through FluidSynth
// at SDL_mixer's full music volume, leaving the effects room over them.
part newpart(double level, const char* name, int channel, int program, int volume, int pan, int reverb,
             int chorus = 0) {
    part p{{}, channel};
    p.track.name(name);
    if (channel != drumchannel)
        p.track.program(0, channel, program);
    p.track.control(0, channel, ccvolume, static_cast<int>(std::lround(volume * level)));
    p.track.control(0, channel, ccpan, pan);
    p.track.control(0, channel, ccreverb, reverb);
    p.track.control(0, channel, ccchorus, chorus);
    if (channel != drumchannel)
        p.track.pitchbend(0, channel, 8192);  // centred again at every restart, whatever a vibrato left
    return p;
}

uint32_t barat(int bar) {
    return static_cast<uint32_t>(bar) * barticks;
}

// The chords of every bar of a section, written as symbols; a bar of two chords names both,
// separated by a space ("F Dm"), the second taking the second half of the bar.
struct section {
    int start;                              // first bar
    std::vector<std::string_view> chords;   // one entry per bar
};

struct barchords {
    chord first;
    std::optional<chord> second;
};

barchords parsebar(std::string_view symbols) {
    const size_t space = symbols.find(' ');
    barchords b{chordof(symbols.substr(0, space)), std::nullopt};
    if (space != std::string_view::npos)
        b.second = chordof(symbols.substr(space + 1));
    return b;
}

// Every section of a tune in order; the chord after the last bar is the first one again, since
// the tune loops.
struct chart {
    std::vector<section> sections;
    chord after(const section& s, size_t i) const {
        if (i + 1 < s.chords.size())
            return parsebar(s.chords[i + 1]).first;
        for (size_t k = 0; k + 1 < sections.size(); ++k)
            if (sections[k].start == s.start)
                return parsebar(sections[k + 1].chords.front()).first;
        return parsebar(sections.front().chords.front()).first;
    }
};

// Writes a one-bar pattern over every bar of a section (the last bar may take its own pattern).
void accompany(part& p, const chart& c, const section& s, std::string_view bar, int low, int velocity,
               double gate, std::string_view lastbar = {}) {
    for (size_t i = 0; i < s.chords.size(); ++i) {
        bool last = i + 1 == s.chords.size();
        const barchords b = parsebar(s.chords[i]);
        const chord next = c.after(s, i);
        pattern(p.track, p.channel, barat(s.start + static_cast<int>(i)), b.first,
                last && !lastbar.empty() ? lastbar : bar, low, velocity, gate, b.second ? &*b.second : nullptr,
                &next);
    }
}

// A drum kit line: one pattern per drum, repeated over `bars` bars from `start`.
struct drumline {
    int key;
    std::string_view steps;
    int velocity;
};

void groove(part& p, int start, int bars, const std::vector<drumline>& lines) {
    for (int b = 0; b < bars; ++b)
        for (const drumline& l : lines)
            drums(p.track, barat(start + b), l.key, l.steps, l.velocity);
}

// ---- Feel: where notes sit around the grid --------------------------------------------------------

// How a tune leans on its beat, in ticks (a sixteenth is 120).
struct feel {
    uint32_t swing;     // hats and shakers on the second and fourth sixteenth of a beat come this late
    uint32_t backbeat;  // snare, clap or side stick on beats 2 and 4 come this late (laid back)
    uint32_t push;      // bass and long melody notes on an off-beat eighth come this early (pushed)
    uint32_t strum;     // each higher voice of a chord comes this much after the one below
};

bool offsixteenth(uint32_t tick) { return tick % (2 * step) == step; }
bool offeighth(uint32_t tick) { return tick % (4 * step) == 2 * step; }

// The drums: swung hats, a laid-back backbeat, the kick and the toms on the grid as the anchor.
void drumfeel(part& p, const feel& f, uint32_t end) {
    p.track.retime(
        [&](const midi::track::noteevent& n) {
            switch (n.key) {
            case drum::closedhat: case drum::openhat: case drum::ride: case drum::shaker: case drum::tambourine:
                return n.tick + (offsixteenth(n.tick) ? f.swing : 0);
            case drum::snare: case drum::clap: case drum::sidestick:
                return n.tick + (n.tick % (8 * step) == 4 * step ? f.backbeat : 0);
            default:
                return n.tick;
            }
        },
        end);
}

// A line that pushes: its notes on an off-beat eighth come early; on an off sixteenth they follow
// the swing.
void linefeel(part& p, const feel& f, uint32_t end, uint32_t minpush = 0) {
    p.track.retime(
        [&](const midi::track::noteevent& n) {
            if (offeighth(n.tick) && n.length >= minpush)
                return n.tick - f.push;
            if (offsixteenth(n.tick))
                return n.tick + f.swing / 2;
            return n.tick;
        },
        end);
}

// Chords strummed upwards instead of struck as one.
void strum(part& p, const feel& f, uint32_t end) {
    std::map<uint32_t, std::vector<int>> chords;
    for (const auto& n : p.track.allnotes())
        chords[n.tick].push_back(n.key);
    for (auto& [tick, keys] : chords)
        std::sort(keys.begin(), keys.end());
    p.track.retime(
        [&](const midi::track::noteevent& n) {
            const auto& keys = chords.at(n.tick);
            const auto rank = static_cast<uint32_t>(std::find(keys.begin(), keys.end(), n.key) - keys.begin());
            return n.tick + rank * f.strum;
        },
        end);
}

// Grace notes on a repeated phrase: every note reached by a leap of a fourth or more upwards, and
// held for an eighth or longer, is approached from the scale tone under it, a quick 32nd before.
void graces(part& p, uint32_t from, uint32_t to, const std::set<int>& scale, uint32_t end) {
    const auto notes = p.track.allnotes();
    int previous = -1;
    for (const auto& n : notes) {
        if (n.channel != p.channel || n.tick < from || n.tick >= to)
            continue;
        if (previous >= 0 && n.key - previous >= 5 && n.length >= 2 * step && n.tick >= step / 2) {
            int grace = n.key - 1;
            while (!scale.count(grace % 12))
                --grace;
            p.track.note(n.tick - step / 2, std::min<uint32_t>(step / 2, end - (n.tick - step / 2)), p.channel, grace,
                         std::max(1, n.velocity - 18));
        }
        previous = n.key;
    }
}

// The last beat of a bar as a tom run in sixteenth-note triplets, high to low: six hits to the beat.
void tomrun(part& p, int bar, const std::array<int, 6>& keys, int velocity) {
    const uint32_t at = barat(bar) + 12 * step, third = 4 * step / 6;
    for (size_t i = 0; i < keys.size(); ++i)
        p.track.note(at + static_cast<uint32_t>(i) * third, third, drumchannel, keys[i],
                     std::clamp(velocity + static_cast<int>(i) * 3 + variation(at, keys[i], 4), 1, 127));
}

std::vector<uint8_t> finish(double bpm, int bars, std::vector<part>& parts, const char* title) {
    midi::track conductor;
    conductor.name(title);
    conductor.timesignature(0, 4, 4);
    conductor.tempo(0, bpm);
    std::vector<midi::track> tracks{conductor};
    for (part& p : parts)
        tracks.push_back(p.track);
    return midi::file(ppq, tracks, barat(bars));
}

} // namespace

std::vector<uint8_t> maintune() {
    // Form (bars): intro 4 | verse 8 | verse again, varied 8 | chorus 8 | bridge 8 | chorus 8 = 44 bars.
    constexpr double bpm = 140;
    constexpr int bars = 44;
    constexpr double level = 0.54;
    part lead = newpart(level, "Lead", 0, gm::squarelead, 92, 54, 40, 20);
    part stabs = newpart(level, "Stabs", 1, gm::polysynth, 88, 40, 50);
    part bass = newpart(level, "Bass", 2, gm::synthbass1, 104, 64, 10);
    part pad = newpart(level, "Pad", 3, gm::warmpad, 74, 84, 70, 30);
    part arp = newpart(level, "Arpeggio", 4, gm::epiano2, 112, 92, 60);
    part brass = newpart(level, "Bridge lead", 5, gm::sawlead, 80, 54, 50, 30);
    part echoes = newpart(level, "Lead echo", 6, gm::squarelead, 88, 88, 70, 20);
    part kit = newpart(level, "Drums", drumchannel, 0, 108, 64, 30);

    const section intro{0, {"Am", "F", "G", "E"}};
    const section verse{4, {"Am", "F", "G", "Em", "Am", "F", "G", "E E7"}};
    const section verse2{12, {"Am", "F", "G", "Em", "Am", "F Dm", "G", "E"}};
    const section chorus{20, {"F Dm", "G", "C", "Am", "F Am", "G", "Am E", "Am"}};
    const section bridge{28, {"Dm", "Am", "F", "E", "Dm", "Am", "F", "E"}};
    const section chorus2{36, {"F Dm", "G", "C", "Am", "F Am", "G", "Am E", "E"}};
    const chart song{{intro, verse, verse2, chorus, bridge, chorus2}};

    // Melody. The verse hook: a leap up to the tonic, a turn, and the same shape a step lower.
    melody(lead.track, 0, barat(0),
           "A4:3 C5:3 E5:2 A5:4 G5:2 E5:2  F5:3 E5:3 C5:2 A4:8  G4:3 B4:3 D5:2 G5:4 F5:2 D5:2  "
           "E5:4 G#5:4 B5:4 B4:2 D5:2",
           96, 4);
    melody(lead.track, 0, barat(4),
           "E5:2 A5:2> r:2 A5:2 G5:2 A5:2 C6:4  A5:3 G5:3 F5:2 E5:4 C5:4  D5:2 G5:2> r:2 G5:2 F5:2 G5:2 B5:4  "
           "G5:3 E5:3 D5:2 E5:4 B4:4  E5:2 A5:2> r:2 A5:2 G5:2 A5:2 C6:2 D6:2  E6:4 D6:2 C6:2 A5:4 F5:4  "
           "G5:2 A5:2 B5:2 D6:2 C6:2 B5:2 G5:4  G#5:4 B5:4 E5:4 r:2 D5:2",
           96, 8);
    melody(lead.track, 0, barat(12),
           "E5:2 A5:2> r:2 A5:2 G5:2 A5:2 C6:4  A5:3 G5:3 F5:2 E5:4 C5:4  D5:2 G5:2> r:2 G5:2 F5:2 G5:2 B5:4  "
           "G5:3 E5:3 D5:2 E5:4 B4:4  C6:2 B5:2 A5:2 E5:2 A5:2 B5:2 C6:4  D6:2 C6:2 A5:2 F5:2 A5:2 C6:2 D6:4  "
           "B5:3 D6:3 G5:2 B5:3 D6:3 G6:2  E6:4 D6:2 B5:2 G#5:4 E5:4",
           98, 8);
    const char* chorusline =
        "C6:6> A5:2 C6:4 D6:4  B5:6> G5:2 B5:4 D6:4  E6:6> D6:2 C6:4 G5:4  A5:8 r:2 E5:2 A5:2 B5:2  "
        "C6:6> A5:2 C6:4 E6:4  D6:6> B5:2 G5:4 D6:4  E6:4> D6:2 C6:2 B5:4 G#5:4  ";
    melody(lead.track, 0, barat(20), std::string(chorusline) + "A5:12 r:4", 102, 8);
    melody(lead.track, 0, barat(36), std::string(chorusline) + "B5:6 G#5:2 E5:4 G#4:4", 102, 8);

    // Bridge: the saw lead takes over with a slower call and answer.
    melody(brass.track, brass.channel, barat(28),
           "F5:4 A5:4 D6:8>  C6:4 B5:2 A5:2 E5:8  F5:4 A5:4 C6:4 A5:4  B5:8 G#5:8  "
           "D6:4 E6:4 F6:8>  E6:4 C6:4 A5:8  A5:2 C6:2 F6:4 E6:4 C6:4  B5:4 G#5:4 B5:4 E6:4",
           88, 8, 0.95);

    // Where a phrase comes round again it is ornamented: grace notes into its leaps.
    const std::set<int> aminor{9, 11, 0, 2, 4, 5, 7};
    graces(lead, barat(12), barat(20), aminor, barat(bars));
    graces(lead, barat(36), barat(44), aminor, barat(bars));
    // The melodies push their long off-beat notes and follow the swing.
    const feel groove140{22, 10, 14, 7};
    linefeel(lead, groove140, barat(bars), 3 * step);
    linefeel(brass, groove140, barat(bars), 3 * step);

    // Long notes sing with a vibrato, and the lead answers itself a dotted eighth later.
    constexpr uint32_t longnote = 5 * step;
    echo(lead.track, lead.channel, echoes.track, echoes.channel, 3 * step, 0.8, barat(bars));
    vibrato(lead.track, lead.channel, longnote, bpm);
    vibrato(brass.track, brass.channel, longnote, bpm);
    vibrato(echoes.track, echoes.channel, longnote, bpm);

    // Bass: driving eighths on the roots with an approach note into every new chord, octave bounces
    // in the chorus, long notes in the bridge.
    constexpr std::string_view drive = "R-R-O-R-R-R-5-p-";
    accompany(bass, song, intro, drive, 33, 96, 0.8);
    accompany(bass, song, verse, drive, 33, 98, 0.8);
    accompany(bass, song, verse2, "R-R-O-R-R-R-O-p-", 33, 98, 0.8);
    accompany(bass, song, chorus, "R-O-R-O-R-O-R-p-", 33, 100, 0.75);
    accompany(bass, song, bridge, "R-----------R-p-", 33, 96, 0.9, "R---R---R-R-5-p-");
    accompany(bass, song, chorus2, "R-O-R-O-R-O-R-p-", 33, 100, 0.75, "R-R-R-R-R-R-5-7-");

    // Chords: off-beat polysynth stabs, and a warm pad where the tune opens up.
    constexpr std::string_view offbeats = "..x-..x-..x-..x-";
    accompany(stabs, song, intro, "X-x-..x-..x-.xx-", 57, 90, 0.7);  // a struck downbeat: the restart lands
    accompany(stabs, song, verse, offbeats, 57, 88, 0.7);
    accompany(stabs, song, verse2, "..x-..x-..x-.xx-", 57, 88, 0.7);
    accompany(stabs, song, chorus, "X-..x-..x-..x-x-", 57, 90, 0.7);
    accompany(stabs, song, chorus2, "X-.x..x-.xx-x-x-", 57, 90, 0.7);  // the last chorus drives harder
    accompany(pad, song, intro, "x-------x-------", 55, 76, 1.0);      // carries the restart over
    accompany(pad, song, chorus, "x-------x-------", 55, 76, 1.0);
    accompany(pad, song, bridge, "x---------------", 55, 82, 1.0);
    accompany(pad, song, chorus2, "x-------x-------", 55, 76, 1.0);

    // Sparkling electric piano arpeggios under the second verse and the bridge.
    accompany(arp, song, verse2, "abcdcbabcdcbabcb", 64, 88, 0.6);
    accompany(arp, song, bridge, "a.b.c.d.c.b.a.b.", 64, 92, 0.8);
    accompany(arp, song, chorus2, "..c...d...c..db.", 64, 84, 0.6);   // a counter-line in the last chorus

    // Drums: a steady rock beat, four on the floor in the choruses, half time in the bridge, and a
    // fill at the end of every section (the last one leads back into the intro). The hi-hats lean
    // on the beats and whisper ghost notes between them.
    const std::vector<drumline> beat{{drum::kick, "X.....x.X.....x.", 100},
                                     {drum::snare, "....X.......X..o", 100},
                                     {drum::closedhat, "X.xoX.x.X.xoX.xo", 72}};
    const std::vector<drumline> disco{{drum::kick, "X...X...X...X...", 104},
                                      {drum::snare, "....X.......X...", 102},
                                      {drum::closedhat, "X..oX..oX..oX.oo", 66},
                                      {drum::openhat, "..x...x...x...x.", 70}};
    const std::vector<drumline> halftime{{drum::kick, "X.........x.....", 98},
                                         {drum::snare, "........X.......", 100},
                                         {drum::ride, "X.x.x.xoX.x.x.xo", 70}};
    const std::vector<drumline> fill{{drum::kick, "X.....x.........", 104},
                                     {drum::snare, "....X...x.xx....", 100},
                                     {drum::closedhat, "X.xoX.x.........", 72}};
    const std::vector<drumline> build{{drum::kick, "X...X...X...X...", 100},
                                      {drum::snare, "x.x.x.x.xxxxXXXX", 84}};
    groove(kit, 0, 3, beat);
    groove(kit, 3, 1, fill);
    groove(kit, 4, 7, beat);
    groove(kit, 11, 1, fill);
    groove(kit, 12, 7, beat);
    groove(kit, 19, 1, fill);
    groove(kit, 20, 7, disco);
    groove(kit, 27, 1, fill);
    groove(kit, 28, 7, halftime);
    groove(kit, 35, 1, build);
    groove(kit, 36, 7, disco);
    groove(kit, 43, 1, fill);
    for (int bar : {3, 11, 19, 27, 43})
        tomrun(kit, bar, {drum::hightom, drum::hightom, drum::midtom, drum::midtom, drum::lowtom, drum::lowtom}, 96);
    for (int bar : {0, 4, 12, 20, 28, 36})
        drums(kit.track, barat(bar), drum::crash, "X...............", 100);

    // The band's feel: swung hats over a laid-back backbeat, a bass that pushes, strummed chords.
    drumfeel(kit, groove140, barat(bars));
    linefeel(bass, groove140, barat(bars));
    strum(stabs, groove140, barat(bars));
    strum(pad, groove140, barat(bars));

    std::vector<part> parts{lead, stabs, bass, pad, arp, brass, echoes, kit};
    return finish(bpm, bars, parts, "Dorvel main theme");
}

std::vector<uint8_t> glimmettune() {
    // Form (bars): intro 4 | theme 8 | lift 8 | music-box interlude 8 | theme again 8 = 36 bars.
    constexpr double bpm = 104;
    constexpr int bars = 36;
    constexpr double level = 0.64;
    part flute = newpart(level, "Flute", 0, gm::flute, 96, 56, 70, 20);
    part box = newpart(level, "Music box", 1, gm::musicbox, 84, 80, 80, 20);
    part bass = newpart(level, "Bass", 2, gm::synthbass2, 96, 64, 20);
    part pad = newpart(level, "Choir pad", 3, gm::choirpad, 74, 50, 90, 40);
    part arp = newpart(level, "Celesta", 4, gm::celesta, 92, 90, 80, 20);
    part echoes = newpart(level, "Flute echo", 5, gm::flute, 86, 84, 90, 20);
    part kit = newpart(level, "Drums", drumchannel, 0, 106, 64, 40);

    const section intro{0, {"Dm", "Bbmaj7", "Gm7", "A7"}};
    const section theme{4, {"Dm", "Bbmaj7", "Gm7", "A7", "Dm", "Bbmaj7 Gm7", "Em7b5 A7", "A7"}};
    const section lift{12, {"Bb", "C", "Am", "Dm", "Bb Gm", "C", "A", "A7"}};
    const section interlude{20, {"Gm", "Dm", "Eb", "A", "Gm", "Dm", "Eb", "A7"}};
    const section theme2{28, {"Dm", "Bbmaj7", "Gm7", "A7", "Dm", "Bbmaj7 Gm7", "Em7b5 A7", "A7"}};
    const chart song{{intro, theme, lift, interlude, theme2}};

    // The intro: the music box rings a figure over the full groove, so the restart keeps going.
    melody(box.track, box.channel, barat(0),
           "A5:2 D6:2 F6:4 E6:2 D6:2 C#6:4  D6:4 F6:4 Bb6:4 A6:4  G6:4 F6:2 E6:2 D6:4 Bb5:4  C#6:4 E6:4 A6:8", 96, 4,
           0.9);
    const char* themeline =
        "D5:2 F5:2 A5:4> G5:2 F5:2 E5:2 F5:2  D5:8 C5:2 D5:2 F5:4  G5:2 Bb5:2 A5:4> G5:2 F5:2 D5:2 F5:2  "
        "E5:8 r:2 C#5:2 D5:2 E5:2  A5:2 D6:2 C6:4> A5:2 F5:2 G5:2 A5:2  F5:6 E5:2 D5:4 F5:4  "
        "G5:4 Bb5:4 A5:2 G5:2 E5:4  C#5:4 E5:4 A5:8";
    melody(flute.track, flute.channel, barat(4), themeline, 92, 8, 0.95);
    melody(flute.track, flute.channel, barat(28), themeline, 96, 8, 0.95);
    melody(box.track, box.channel, barat(28), themeline, 70, 8, 0.9, 12);  // sparkle an octave up
    const char* liftline =
        "F5:6> D5:2 F5:4 Bb5:4  G5:6> E5:2 G5:4 C6:4  A5:4 E5:4 A5:4 C6:4  D6:8> C6:4 A5:4  "
        "Bb5:6 A5:2 F5:4 D5:4  E5:6 G5:2 C6:4 E6:4  C#6:8> A5:4 E5:4  G5:4 E5:4 C#5:4 A4:4";
    melody(flute.track, flute.channel, barat(12), liftline, 100, 8, 0.95);
    melody(box.track, box.channel, barat(12), liftline, 62, 8, 0.9, 12);

    // Interlude: the music box spins a figure of its own over a slow flute line.
    melody(box.track, box.channel, barat(20),
           "D6:2 Bb5:2 G5:2 Bb5:2 D6:2 G6:2 F6:2 D6:2  A5:2 F5:2 D5:2 F5:2 A5:2 D6:2 C6:2 A5:2  "
           "G5:2 Bb5:2 Eb6:2 G6:4 F6:2 Eb6:2 D6:2  C#6:4 E6:4 A5:8  "
           "D6:2 Bb5:2 G5:2 Bb5:2 D6:2 G6:2 A6:2 Bb6:2  A6:4 F6:2 D6:2 A5:4 D6:4  "
           "Eb6:2 D6:2 Bb5:2 G5:2 Eb5:4 G5:4  E5:2 G5:2 C#6:2 E6:2 G6:4 C#6:4",
           84, 8, 0.9);
    melody(flute.track, flute.channel, barat(20),
           "G5:16  F5:16  G5:8 Bb5:8  A5:16  Bb5:16  A5:16  G5:8 Eb5:8  C#5:8 E5:8", 74, 8, 0.97);

    // The theme's return is ornamented with grace notes, and the flute pushes its long off-beat notes.
    const std::set<int> dminor{2, 4, 5, 7, 9, 10, 0};
    graces(flute, barat(28), barat(36), dminor, barat(bars));
    const feel sway104{30, 12, 16, 10};
    linefeel(flute, sway104, barat(bars), 3 * step);
    linefeel(box, sway104, barat(bars), 4 * step);

    // The flute sings with a vibrato and is echoed a dotted eighth later from the other side.
    constexpr uint32_t longnote = 5 * step;
    echo(flute.track, flute.channel, echoes.track, echoes.channel, 3 * step, 0.8, barat(bars));
    vibrato(flute.track, flute.channel, longnote, bpm, 5.0, 0.3);
    vibrato(echoes.track, echoes.channel, longnote, bpm, 5.0, 0.3);

    // Celesta arpeggios throughout: the sparkle of the piece.
    constexpr std::string_view ripple = "abcdcbabcdcbabcd";
    accompany(arp, song, intro, ripple, 62, 80, 0.7);
    accompany(arp, song, theme, ripple, 62, 78, 0.7);
    accompany(arp, song, lift, "abcbabcbabcbabcb", 62, 76, 0.7);
    accompany(arp, song, interlude, "a..b..c.d..c..b.", 62, 84, 0.8);
    accompany(arp, song, theme2, ripple, 62, 78, 0.7);

    // Choir pad under everything, over a bass that walks into every new chord.
    for (const section* s : {&intro, &theme, &lift, &interlude, &theme2})
        accompany(pad, song, *s, "x---------------", 53, 66, 1.0);
    accompany(bass, song, intro, "R-----R-----5-p-", 38, 90, 0.85);
    accompany(bass, song, theme, "R-----R-----5-p-", 38, 92, 0.85);
    accompany(bass, song, lift, "R-----R---O-5-p-", 38, 94, 0.85);
    accompany(bass, song, interlude, "R-----------R-p-", 38, 88, 0.9, "R-----R-----5-3-");
    accompany(bass, song, theme2, "R-----R-----5-p-", 38, 92, 0.85);

    // Drums: a soft, swaying half-time beat with shaker and triangle; a tom fill leads home.
    const std::vector<drumline> sway{{drum::kick, "X.....x...x.....", 90},
                                     {drum::sidestick, "........x.......", 88},
                                     {drum::closedhat, "X.o.x.ooX.o.x.o.", 62},
                                     {drum::shaker, "XoxoxoxoXoxoxoxo", 64}};
    const std::vector<drumline> lifted{{drum::kick, "X.....x...x.....", 96},
                                       {drum::clap, "....x.......x...", 82},
                                       {drum::tambourine, "..X...x...X...x.", 60},
                                       {drum::shaker, "XoxoxoxoXoxoxoxo", 66}};
    const std::vector<drumline> hush{{drum::kick, "X.......x.......", 88},
                                     {drum::triangle, "X.......x.......", 64},
                                     {drum::closedhat, "..x.o.x...x.o.x.", 54},
                                     {drum::shaker, "..X...x...X...x.", 58}};
    const std::vector<drumline> fill{{drum::kick, "X.....x.........", 92},
                                     {drum::sidestick, "........x.......", 88},
                                     {drum::hightom, "........x.x.....", 86},
                                     {drum::shaker, "Xoxoxoxo........", 64}};
    // A fill leads into every section.
    groove(kit, 0, 3, sway);
    groove(kit, 3, 1, fill);
    groove(kit, 4, 7, sway);
    groove(kit, 11, 1, fill);
    groove(kit, 12, 7, lifted);
    groove(kit, 19, 1, fill);
    groove(kit, 20, 7, hush);
    groove(kit, 27, 1, fill);
    groove(kit, 28, 7, sway);
    groove(kit, 35, 1, fill);
    for (int bar : {3, 11, 19, 27, 35})
        tomrun(kit, bar, {drum::hightom, drum::midtom, drum::midtom, drum::lowtom, drum::lowtom, drum::lowtom}, 86);
    for (int bar : {0, 4, 12, 28})
        drums(kit.track, barat(bar), drum::crash, "x...............", 84);

    drumfeel(kit, sway104, barat(bars));
    linefeel(bass, sway104, barat(bars));
    linefeel(arp, sway104, barat(bars), barat(1));  // the celesta's ripples sway with the hats
    strum(pad, sway104, barat(bars));

    std::vector<part> parts{flute, box, bass, pad, arp, echoes, kit};
    return finish(bpm, bars, parts, "Glimmet");
}

} // namespace audiogen
