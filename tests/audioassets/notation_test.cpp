// Unit checks of the MIDI writer and the music notation the tunes are written in.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "audiogen/midi.h"
#include "audiogen/score.h"
#include "midireader.h"

namespace {

using audiogen::midi::track;

// Each byte carries seven bits, high group first, with the top bit set on every byte but the last:
// 0x2000 is 64 x 128 + 0, so it becomes 0xC0 (64 + 0x80), then 0x00. The rows sit on both sides of
// each change in length.
TEST(midiwriter, VariableLengthQuantitiesAtEveryByteBoundary) {
    struct row {
        uint32_t value;
        std::vector<uint8_t> bytes;
    };
    const std::vector<row> rows{{0, {0x00}},
                                {0x40, {0x40}},
                                {0x7F, {0x7F}},
                                {0x80, {0x81, 0x00}},
                                {0x2000, {0xC0, 0x00}},
                                {0x3FFF, {0xFF, 0x7F}},
                                {0x4000, {0x81, 0x80, 0x00}},
                                {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
                                {0x200000, {0x81, 0x80, 0x80, 0x00}},
                                {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const row& r : rows)
        EXPECT_EQ(audiogen::midi::vlq(r.value), r.bytes) << std::hex << r.value;
    // Four bytes hold 28 bits, so 0x0FFFFFFF is the largest value and one more must be refused.
    EXPECT_THROW(audiogen::midi::vlq(0x10000000), std::invalid_argument);
}

// Writes one track (after an empty tempo track) and reads it back.
midireader::song roundtrip(const track& t, uint32_t end) {
    // Its place ahead of `t` makes the track under test `tracks[1]` in the result.
    track tempo;
    tempo.tempo(0, 120);
    return midireader::parse(audiogen::midi::file(480, {tempo, t}, end));
}

// A note-off names only a channel and a key, so two sounding notes that share both could not be
// told apart when one ends.
TEST(midiwriter, OverlappingNotesOfOneKeyAreCutSoEveryNoteEnds) {
    track t;
    t.note(0, 960, 0, 60, 100);    // still sounding when the next C starts
    t.note(480, 480, 0, 60, 90);
    t.note(480, 480, 1, 60, 80);   // same key, other channel: untouched
    t.note(1200, 100, 0, 64, 70);
    t.note(1200, 200, 0, 64, 75);  // same start, same key: only one survives
    auto song = roundtrip(t, 1920);
    EXPECT_EQ(song.unmatchedoffs, 0);
    EXPECT_EQ(song.hangingnotes, 0);
    const auto& notes = song.tracks[1].notes;
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].start, 0u);
    // Asked to last until 960, but cut at 480, where the next C on channel 0 starts.
    EXPECT_EQ(notes[0].end, 480u);
    // The two notes from tick 480 both end at 480 + 480, so these checks hold in whichever order
    // the reader lists them.
    EXPECT_EQ(notes[1].end, 960u);
    EXPECT_EQ(notes[2].end, 960u);
    EXPECT_EQ(notes[3].start, 1200u);
    EXPECT_EQ(notes[3].key, 64);
}

TEST(midiwriter, FileHeaderTempoAndEndOfTrack) {
    track t;
    t.program(0, 3, 80);
    t.note(0, 240, 3, 69, 100);
    track tempo;
    tempo.tempo(0, 140);
    auto bytes = audiogen::midi::file(480, {tempo, t}, 3840);
    ASSERT_GE(bytes.size(), 14u);
    // The header's length is 6, then come format 1, two tracks and the division, 0x01E0 = 480,
    // high byte first.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 14),
              (std::vector<uint8_t>{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0}));
    auto song = midireader::parse(bytes);
    ASSERT_EQ(song.tempos.size(), 1u);
    EXPECT_EQ(song.tempos[0].second, 428571u);  // 60 000 000 / 140, rounded
    // Both tracks end at the tick given to `file`, though the only note stops at 240.
    EXPECT_EQ(song.tracks[0].endtick, 3840u);
    EXPECT_EQ(song.tracks[1].endtick, 3840u);
    ASSERT_EQ(song.tracks[1].programs.size(), 1u);
    EXPECT_EQ(song.tracks[1].programs[0], std::make_pair(3, 80));
    // 3840 ticks are 8 quarters, about 3.428571 s; 8 x 428571 microseconds give 3.428568 s, inside
    // the tolerance.
    EXPECT_NEAR(song.seconds(3840), 3840 / 480.0 * 60 / 140, 1e-5);  // tempo rounded to whole microseconds
}

TEST(midiwriter, RefusesValuesOutsideTheirRanges) {
    track t;
    EXPECT_THROW(t.note(0, 10, 16, 60, 100), std::invalid_argument);
    EXPECT_THROW(t.note(0, 10, 0, 128, 100), std::invalid_argument);
    // In MIDI a note-on with velocity 0 means a note-off, so it cannot start a note.
    EXPECT_THROW(t.note(0, 10, 0, 60, 0), std::invalid_argument);
    EXPECT_THROW(t.note(0, 0, 0, 60, 100), std::invalid_argument);
    EXPECT_THROW(t.program(0, 0, 128), std::invalid_argument);
    EXPECT_THROW(t.timesignature(0, 4, 3), std::invalid_argument);
    EXPECT_THROW(audiogen::midi::file(480, {}, 0), std::invalid_argument);
}

TEST(notation, NoteNames) {
    struct row {
        const char* name;
        int key;
    };
    // The octave number belongs to the letter, before the accidental: B#3 is 59 + 1 = 60 and Cb4
    // is 60 - 1 = 59.
    for (const row& r : {row{"C4", 60}, row{"A4", 69}, row{"Bb3", 58}, row{"A#3", 58}, row{"G#5", 80},
                         row{"B#3", 60}, row{"Cb4", 59}, row{"C-1", 0}, row{"G9", 127}})
        EXPECT_EQ(audiogen::keyof(r.name), r.key) << r.name;
    // G#9 is well formed but would be key 128, one past the top.
    for (const char* bad : {"H4", "C", "", "c4", "C#", "G#9", "C44", "Cx4"})
        EXPECT_THROW(audiogen::keyof(bad), std::invalid_argument) << bad;
}

TEST(notation, ChordsAreVoicedInsideOneOctave) {
    EXPECT_EQ(audiogen::voicing(audiogen::chordof("Am"), 57), (std::vector<int>{57, 60, 64}));
    // The second argument is the lowest key allowed: from 57 up, the tones of E major fall as B
    // 59, E 64 and G# 68, so the root need not be lowest.
    EXPECT_EQ(audiogen::voicing(audiogen::chordof("E"), 57), (std::vector<int>{59, 64, 68}));
    EXPECT_EQ(audiogen::voicing(audiogen::chordof("Bbmaj7"), 60), (std::vector<int>{62, 65, 69, 70}));
    EXPECT_EQ(audiogen::voicing(audiogen::chordof("Em7b5"), 60), (std::vector<int>{62, 64, 67, 70}));
    EXPECT_THROW(audiogen::chordof("Cmaj9"), std::invalid_argument);
}

TEST(notation, MelodyMustFillItsBarsExactly) {
    track t;
    // The lengths add up to one bar of 16, 4 + 4 + 8; the rest takes up time but adds no note.
    EXPECT_EQ(audiogen::melody(t, 0, 0, "A4:4 r:4 C5:8>", 90, 1), audiogen::barticks);
    EXPECT_EQ(t.notecount(), 2u);
    // Too short at 12, then too long at 18.
    EXPECT_THROW(audiogen::melody(t, 0, 0, "A4:4 C5:8", 90, 1), std::invalid_argument);
    EXPECT_THROW(audiogen::melody(t, 0, 0, "A4:4 C5:8 E5:6", 90, 1), std::invalid_argument);
    // C5:16 would fill the bar alone, so the fault lies in the A4 without a length.
    EXPECT_THROW(audiogen::melody(t, 0, 0, "A4 C5:16", 90, 1), std::invalid_argument);
}

TEST(notation, PatternStepsPlayChordTones) {
    // Over A minor from A1: root, octave, fifth, the chord, then an arpeggio above the top tone.
    track t;
    // One character per step, 16 to the bar; `-` and `.` start no note. The `d` at step 12 gives
    // 45, the next chord tone above the top one, 40.
    audiogen::pattern(t, 2, 0, audiogen::chordof("Am"), "R-O-5-.-x---d---", 33, 90);
    auto song = midireader::parse(audiogen::midi::file(480, {track{}, t}, audiogen::barticks));
    std::vector<std::pair<uint32_t, int>> got;
    for (const auto& n : song.tracks[1].notes)
        got.emplace_back(n.start / audiogen::step, n.key);
    // Orders by step, then key, so the three chord notes at step 8 compare the same however the
    // reader lists them.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, int>>{{0, 33}, {2, 45}, {4, 40}, {8, 33}, {8, 36}, {8, 40}, {12, 45}}));
    EXPECT_THROW(audiogen::pattern(t, 2, 0, audiogen::chordof("Am"), "R-O-", 33, 90), std::invalid_argument);
    // Full length and unlike the accepted pattern only in its `z`, so the unknown letter alone is
    // what gets refused.
    EXPECT_THROW(audiogen::pattern(t, 2, 0, audiogen::chordof("Am"), "R-O-5-.-x---z---", 33, 90), std::invalid_argument);
}

} // namespace
