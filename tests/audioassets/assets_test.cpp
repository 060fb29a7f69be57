// Checks the generated sound effects and music as the game and a player get them: file layout,
// levels, clean edges, the shape of each sound, the structure of the tunes and repeatable output.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "audiogen/effects.h"
#include "midireader.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 5> effectnames{"Bonggg.wav", "hurt3.wav", "hurt1.wav", "BigBoom.wav", "giggle.wav"};
constexpr std::array<const char*, 2> tunenames{"mid.mid", "glimmet.mid"};
constexpr int rate = 22050;

std::vector<uint8_t> readfile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | b[at + i];
    return v;
}

std::string tag(const std::vector<uint8_t>& b, size_t at) {
    return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}

bool generate(const fs::path& dir) {
    std::string command = std::string("\"") + AUDIOGEN_PATH + "\" \"" + dir.string() + "\"";
    return std::system(command.c_str()) == 0;
}

fs::path outputdir(const char* what) {
    return fs::temp_directory_path() / ("audioassets-" + std::string(what) + "-" + std::to_string(getpid()));
}

// One run of the generator shared by every test of this file.
class generated : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = outputdir("a");
        fs::remove_all(dir);
        ok = generate(dir);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    void SetUp() override { ASSERT_TRUE(ok) << "audiogen failed"; }

    static std::vector<int16_t> samples(const char* name) {
        auto b = readfile(dir / name);
        std::vector<int16_t> s;
        for (size_t i = 44; i + 1 < b.size(); i += 2)
            s.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
        return s;
    }

    static inline fs::path dir;
    static inline bool ok = false;
};

TEST_F(generated, WritesEveryFileTheArchivesNeed) {
    for (const char* name : effectnames)
        EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
    for (const char* name : tunenames)
        EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
}

TEST_F(generated, SameBytesOnEveryRun) {
    fs::path again = outputdir("b");
    fs::remove_all(again);
    ASSERT_TRUE(generate(again));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(readfile(entry.path()), readfile(again / entry.path().filename())) << entry.path().filename();
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
              std::distance(fs::directory_iterator(again), fs::directory_iterator()));
    fs::remove_all(again);
}

class effect : public generated, public ::testing::WithParamInterface<const char*> {};

TEST_P(effect, HasTheCanonicalHeaderOf16BitMonoAt22050Hz) {
    auto b = readfile(dir / GetParam());
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(tag(b, 0), "RIFF");
    EXPECT_EQ(le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(tag(b, 8), "WAVE");
    EXPECT_EQ(tag(b, 12), "fmt ");
    EXPECT_EQ(le(b, 16, 4), 16u);
    EXPECT_EQ(le(b, 20, 2), 1u);       // PCM
    EXPECT_EQ(le(b, 22, 2), 1u);       // mono
    EXPECT_EQ(le(b, 24, 4), 22050u);
    EXPECT_EQ(le(b, 28, 4), 44100u);   // bytes per second
    EXPECT_EQ(le(b, 32, 2), 2u);       // block align
    EXPECT_EQ(le(b, 34, 2), 16u);
    EXPECT_EQ(tag(b, 36), "data");
    EXPECT_EQ(le(b, 40, 4), b.size() - 44);
    EXPECT_EQ(b.size() % 2, 0u);
}

TEST_P(effect, IsShortAndStaysUnderTheLimiterCeiling) {
    // How loud each effect is comes from its role (checked where the device plays it); its samples
    // never pass the -1.5 dBFS ceiling.
    auto s = samples(GetParam());
    double seconds = static_cast<double>(s.size()) / rate;
    EXPECT_LT(seconds, 1.5);
    EXPECT_GT(seconds, 0.2);
    int peak = 0;
    for (int16_t v : s)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_LE(peak, 27571) << "peak above -1.5 dBFS";  // 32767 * 10^(-1.5/20)
    // Every effect is scaled to a loudness of -8 to -12 LUFS, which puts the quietest peaks (the
    // jump's steady ring and the giggle's voice) near -8 dBFS; an effect 4 dB or more under that
    // has lost its scaling or most of its sound, and a player would hardly hear it over the music.
    EXPECT_GE(peak, 8231) << "peak below -12 dBFS: far quieter than any role asks";  // 32767 * 10^(-12/20)
}

TEST_P(effect, RisesFromAndFallsToSilenceWithoutAClick) {
    // Over the first and the last 5 ms the level may grow no faster than a straight ramp from
    // silence to full scale, so neither end can jump.
    auto s = samples(GetParam());
    constexpr size_t edge = rate * 5 / 1000;
    ASSERT_GT(s.size(), 2 * edge);
    for (size_t i = 0; i < edge; ++i) {
        double limit = 32767.0 * static_cast<double>(i) / edge + 64;
        EXPECT_LE(std::abs(s[i]), limit) << "sample " << i << " from the start";
        EXPECT_LE(std::abs(s[s.size() - 1 - i]), limit) << "sample " << i << " from the end";
    }
}

INSTANTIATE_TEST_SUITE_P(all, effect, ::testing::ValuesIn(effectnames),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('.')); });

// Loudness per frame of `frame` samples, in dBFS.
std::vector<double> envelope(const std::vector<int16_t>& s, size_t frame) {
    std::vector<double> out;
    for (size_t at = 0; at + frame <= s.size(); at += frame) {
        double sum = 0;
        for (size_t i = at; i < at + frame; ++i)
            sum += double(s[i]) * s[i];
        out.push_back(20 * std::log10(std::sqrt(sum / frame) / 32768 + 1e-9));
    }
    return out;
}

// Strongest period between 1.5 and 12 ms (about 80 to 700 Hz) in a window, as a frequency.
double pitch(const std::vector<int16_t>& s, size_t at, size_t length) {
    double best = 0;
    int bestlag = 0;
    for (int lag = rate / 700; lag < rate / 80; ++lag) {
        double c = 0, e0 = 0, e1 = 0;
        for (size_t i = at; i + lag < at + length; ++i) {
            c += double(s[i]) * s[i + lag];
            e0 += double(s[i]) * s[i];
            e1 += double(s[i + lag]) * s[i + lag];
        }
        double r = c / std::sqrt(e0 * e1 + 1);
        if (r > best) {
            best = r;
            bestlag = lag;
        }
    }
    return best > 0.6 ? double(rate) / bestlag : 0;
}

TEST_F(generated, JumpBoingSweepsUpInPitch) {
    auto s = samples("Bonggg.wav");
    double start = pitch(s, 0, 882);                // first 40 ms
    double later = pitch(s, rate * 3 / 10, 1100);   // around 300 ms
    ASSERT_GT(start, 0);
    EXPECT_GT(later, start * 1.6) << start << " Hz then " << later << " Hz";
}

TEST_F(generated, JumpSettlesOnA) {
    // A4 belongs to both tunes' keys (A minor and D minor); the old C#5 rubbed against A minor's C.
    auto s = samples("Bonggg.wav");
    double settled = pitch(s, rate / 2, rate / 8);  // 500 to 625 ms, past the climb
    EXPECT_NEAR(settled, 440, 440 * 0.03) << settled << " Hz";
}

// Share of the energy of the first `n` samples that lies between `lo` and `hi` Hz.
double bandshare(const std::vector<int16_t>& s, size_t n, double lo, double hi) {
    double band = 0, total = 0;
    for (size_t k = 1; k < n / 2; ++k) {
        double re = 0, im = 0;
        const double w = 2 * 3.14159265358979323846 * static_cast<double>(k) / static_cast<double>(n);
        for (size_t i = 0; i < n; ++i) {
            re += s[i] * std::cos(w * static_cast<double>(i));
            im += s[i] * std::sin(w * static_cast<double>(i));
        }
        const double hz = static_cast<double>(k) * rate / static_cast<double>(n);
        total += re * re + im * im;
        if (hz >= lo && hz <= hi)
            band += re * re + im * im;
    }
    return total > 0 ? band / total : 0;
}

TEST_F(generated, MenuBoomIsDeepDecaysAndKnocksWhereSmallSpeakersPlay) {
    auto s = samples("BigBoom.wav");
    size_t crossings = 0;
    size_t span = rate * 3 / 10;
    for (size_t i = 1; i < span; ++i)
        crossings += (s[i] >= 0) != (s[i - 1] >= 0);
    EXPECT_LT(crossings / 2.0 / 0.3, 150) << "a boom's energy lies below 150 Hz";
    auto env = envelope(s, rate / 20);
    EXPECT_GT(env.front(), env.back() + 30);
    const double knock = bandshare(s, rate * 15 / 100, 150, 300);
    EXPECT_GT(knock, 0.15) << "the first 150 ms need a knock between 150 and 300 Hz";
}

TEST_F(generated, HurtCriesAnOwThatOutlastsTheThud) {
    // The voice is held: from 150 to 450 ms, after the thud and the crunch, the sound stays within
    // 3 dB of its loudest 300 ms, and it is voiced at a child's pitch.
    auto s = samples("hurt3.wav");
    auto rms = [&](size_t from, size_t n) {
        double sum = 0;
        for (size_t i = from; i < from + n && i < s.size(); ++i)
            sum += double(s[i]) * s[i];
        return 10 * std::log10(sum / static_cast<double>(n) + 1e-9);
    };
    const size_t window = rate * 3 / 10;
    double loudest = -200;
    for (size_t at = 0; at + window <= s.size(); at += rate / 100)
        loudest = std::max(loudest, rms(at, window));
    EXPECT_GT(rms(rate * 15 / 100, window), loudest - 3);
    const double voice = pitch(s, rate / 4, 1100);
    EXPECT_GT(voice, 300);
    EXPECT_LT(voice, 650);
}

TEST_F(generated, GiggleHasSeveralVoicedSyllables) {
    // Count bursts: 10 ms frames rising above -20 dBFS after a dip below -28 dBFS.
    auto env = envelope(samples("giggle.wav"), rate / 100);
    int bursts = 0;
    bool quiet = true;
    for (double db : env) {
        if (quiet && db > -20) {
            ++bursts;
            quiet = false;
        } else if (db < -28) {
            quiet = true;
        }
    }
    EXPECT_GE(bursts, 4);
    EXPECT_LE(bursts, 8);
    auto s = samples("giggle.wav");
    double voiced = pitch(s, rate * 65 / 100, 1100);  // inside the last, longest syllable
    EXPECT_GT(voiced, 300) << "a child's voice, not noise";
}

TEST(effectroles, AnEffectWithoutARoleIsRefusedNotReadPastTheTable) {
    EXPECT_THROW(audiogen::roleof("missing.wav"), std::invalid_argument);
    EXPECT_STREQ(audiogen::roleof("hurt1.wav").role, "squash");
}

TEST_F(generated, EffectsAreAllDifferent) {
    std::set<std::vector<uint8_t>> seen;
    for (const char* name : effectnames)
        EXPECT_TRUE(seen.insert(readfile(dir / name)).second) << name;
}

struct tunecase {
    const char* name;
    double minbpm, maxbpm;
    int tonic;                 // pitch class of the key's root
    std::set<int> keytones;    // pitch classes of the key, with the raised seventh
};

void PrintTo(const tunecase& c, std::ostream* os) {
    *os << c.name;
}

const std::array<tunecase, 2> tunes{{
    {"mid.mid", 130, 150, 9, {9, 11, 0, 2, 4, 5, 7, 8}},
    {"glimmet.mid", 80, 120, 2, {2, 4, 5, 7, 9, 10, 0, 1}},
}};

class tune : public generated, public ::testing::WithParamInterface<tunecase> {
protected:
    midireader::song load() { return midireader::parse(readfile(dir / GetParam().name)); }
};

TEST_P(tune, IsAFormatOneFileWithTempoTrackAndParts) {
    auto song = load();
    EXPECT_EQ(song.format, 1);
    ASSERT_GE(song.tracks.size(), 5u) << "tempo track plus melody, bass, chords and drums";
    EXPECT_TRUE(song.tracks[0].notes.empty());
    ASSERT_FALSE(song.tempos.empty());
    EXPECT_EQ(song.tempos.front().first, 0u);
    double bpm = 60e6 / song.tempos.front().second;
    EXPECT_GE(bpm, GetParam().minbpm);
    EXPECT_LE(bpm, GetParam().maxbpm);
}

TEST_P(tune, EveryNoteIsSwitchedOffAgain) {
    auto song = load();
    EXPECT_EQ(song.unmatchedoffs, 0);
    EXPECT_EQ(song.hangingnotes, 0);
}

TEST_P(tune, HasADrumTrackOnChannelTenAndProgramsForTheRest) {
    auto song = load();
    int drumtracks = 0;
    for (size_t i = 1; i < song.tracks.size(); ++i) {
        const auto& t = song.tracks[i];
        ASSERT_FALSE(t.notes.empty()) << "track " << i;
        bool drums = std::all_of(t.notes.begin(), t.notes.end(), [](const auto& n) { return n.channel == 9; });
        if (drums) {
            ++drumtracks;
            EXPECT_GT(t.notes.size(), 200u) << "a steady groove";
        } else {
            ASSERT_FALSE(t.programs.empty()) << "track " << i << " chooses no instrument";
            EXPECT_EQ(t.programs.front().first, t.notes.front().channel);
        }
    }
    EXPECT_EQ(drumtracks, 1);
}

TEST_P(tune, LastsOneToTwoMinutesAndLoopsWithoutAGap) {
    auto song = load();
    uint32_t end = song.tracks[0].endtick;
    for (const auto& t : song.tracks)
        EXPECT_EQ(t.endtick, end) << "all tracks end together";
    uint32_t bar = 4u * static_cast<uint32_t>(song.division);
    EXPECT_EQ(end % bar, 0u) << "the loop is a whole number of bars";
    double seconds = song.seconds(end);
    EXPECT_GE(seconds, 60);
    EXPECT_LE(seconds, 120);
    // Something plays in every bar, from the very first tick up to the last beat.
    std::vector<bool> busy(end / bar, false);
    uint32_t first = end, last = 0;
    for (const auto& t : song.tracks)
        for (const auto& n : t.notes) {
            first = std::min(first, n.start);
            last = std::max(last, n.end);
            for (uint32_t b = n.start / bar; b <= (n.end - 1) / bar && b < busy.size(); ++b)
                busy[b] = true;
        }
    EXPECT_EQ(first, 0u);
    EXPECT_GE(last + static_cast<uint32_t>(song.division), end) << "no silent tail before the loop";
    EXPECT_LE(last, end);
    EXPECT_EQ(std::count(busy.begin(), busy.end(), false), 0);
}

TEST_P(tune, StaysInItsKeyAndTheLastBarLeadsHome) {
    auto song = load();
    const tunecase& c = GetParam();
    uint32_t end = song.tracks[0].endtick;
    uint32_t bar = 4u * static_cast<uint32_t>(song.division);
    size_t inkey = 0, total = 0;
    int lowestfirst = 128, lowestlast = 128;
    for (const auto& t : song.tracks)
        for (const auto& n : t.notes) {
            if (n.channel == 9)
                continue;
            ++total;
            inkey += c.keytones.count(n.key % 12);
            if (n.start == 0)
                lowestfirst = std::min(lowestfirst, n.key);
            if (n.start >= end - bar)
                lowestlast = std::min(lowestlast, n.key);
        }
    ASSERT_GT(total, 500u);
    EXPECT_GE(double(inkey) / total, 0.9) << "melodies and chords, not random notes";
    ASSERT_LT(lowestfirst, 128);
    ASSERT_LT(lowestlast, 128);
    EXPECT_EQ(lowestfirst % 12, c.tonic) << "the loop starts on the tonic";
    EXPECT_EQ(lowestlast % 12, (c.tonic + 7) % 12) << "and its last bar stands on the dominant";
}

TEST_P(tune, MovesHatsAccentedAndGhostedLongNotesBendAndTheLeadEchoes) {
    auto song = load();
    const uint32_t end = song.tracks[0].endtick;
    const uint32_t sixteenth = static_cast<uint32_t>(song.division) / 4, bar = 16 * sixteenth;
    // Hi-hats, ride and shaker: accents and ghost notes, and no two repeats of a bar alike.
    const std::set<int> hats{42, 46, 51, 70};
    std::vector<midireader::note> hits, lead;
    for (const auto& t : song.tracks)
        for (const auto& n : t.notes) {
            if (n.channel == 9 && hats.count(n.key))
                hits.push_back(n);
            if (n.channel == 0)
                lead.push_back(n);
        }
    ASSERT_FALSE(hits.empty());
    auto [low, high] = std::minmax_element(hits.begin(), hits.end(),
                                           [](const auto& a, const auto& b) { return a.velocity < b.velocity; });
    EXPECT_GE(high->velocity - low->velocity, 40) << "accents and ghost notes";
    auto barvelocities = [&](uint32_t b) {
        std::vector<int> v;
        for (const auto& n : hits)
            if (n.start / bar == b)
                v.push_back(n.velocity);
        return v;
    };
    EXPECT_EQ(barvelocities(5).size(), barvelocities(6).size()) << "bars 6 and 7 share their groove";
    EXPECT_NE(barvelocities(5), barvelocities(6)) << "but not their exact velocities";

    // Vibrato: the lead's channel bends away from the centre and always comes back to it.
    std::vector<midireader::bend> bends;
    for (const auto& t : song.tracks)
        for (const auto& b : t.bends)
            if (b.channel == 0)
                bends.push_back(b);
    ASSERT_FALSE(bends.empty());
    EXPECT_EQ(bends.front().tick, 0u);
    EXPECT_EQ(bends.front().value, 8192);
    EXPECT_EQ(bends.back().value, 8192);
    EXPECT_TRUE(std::any_of(bends.begin(), bends.end(), [](const auto& b) { return std::abs(b.value - 8192) > 500; }));

    // Echo: every lead note comes again a dotted eighth later, with the same key on another channel.
    std::set<std::pair<uint32_t, int>> elsewhere;
    for (const auto& t : song.tracks)
        for (const auto& n : t.notes)
            if (n.channel != 0 && n.channel != 9)
                elsewhere.insert({n.start, n.key});
    ASSERT_FALSE(lead.empty());
    size_t echoed = 0;
    for (const auto& n : lead)
        echoed += elsewhere.count({(n.start + 3 * sixteenth) % end, n.key});
    EXPECT_EQ(echoed, lead.size());
}

TEST_P(tune, BreathesOffTheGridAndVariesEveryBarBeyondVelocity) {
    // A fifth to two fifths of the notes sit off the sixteenth-note grid (swing, laid-back and
    // pushed notes, strums, grace notes, triplet fills), and no bar is another's exact copy once
    // velocities are set aside: repeats differ in their notes or their timing.
    auto song = load();
    const uint32_t sixteenth = static_cast<uint32_t>(song.division) / 4, bar = 16 * sixteenth;
    size_t total = 0, off = 0;
    std::map<uint32_t, std::multiset<std::tuple<uint32_t, uint32_t, int, int>>> bars;
    for (const auto& t : song.tracks)
        for (const auto& n : t.notes) {
            ++total;
            off += n.start % sixteenth != 0;
            bars[n.start / bar].insert({n.start % bar, n.end - n.start, n.channel, n.key});
        }
    ASSERT_GT(total, 0u);
    const double share = static_cast<double>(off) / static_cast<double>(total);
    EXPECT_GE(share, 0.20);
    EXPECT_LE(share, 0.40);
    // The off-grid notes include swung hats: late, not early, on the second sixteenth of a beat.
    size_t swung = 0;
    for (const auto& t : song.tracks)
        for (const auto& n : t.notes)
            swung += n.channel == 9 && (n.key == 42 || n.key == 70) && n.start % (2 * sixteenth) > sixteenth &&
                     n.start % (2 * sixteenth) < sixteenth + sixteenth / 2;
    EXPECT_GT(swung, 50u);
    for (auto a = bars.begin(); a != bars.end(); ++a)
        for (auto b = std::next(a); b != bars.end(); ++b)
            EXPECT_NE(a->second, b->second) << "bars " << a->first + 1 << " and " << b->first + 1 << " are the same";
}

INSTANTIATE_TEST_SUITE_P(all, tune, ::testing::ValuesIn(tunes), [](const auto& info) {
    std::string n = info.param.name;
    return n.substr(0, n.find('.'));
});

} // namespace
