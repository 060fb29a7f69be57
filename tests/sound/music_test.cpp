// The music: MIDI length, the media player's notifications and seamless replay, and the music start
// and clean-up of the game, heard through the disk audio driver.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

#include "archive/stuff.h"
#include "platform/app.h"
#include "platform/audio/audio.h"
#include "platform/audio/midi.h"
#include "sound/music.h"
#include "soundtest.h"

namespace {

using soundtest::Capture;
using soundtest::MidiTrack;
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> filebytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines the game wrote to stderr (SDL's own log lines do not count).
long gamelines(const std::string& err) {
    long n = 0;
    for (size_t at = err.find("Dorvel: "); at != std::string::npos; at = err.find("Dorvel: ", at + 1))
        ++n;
    return n;
}

void writebytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- length of a standard MIDI file ------------------------------------------------------------

TEST(MidiLength, TicksAndTempoMapGiveTheTimeOfTheLastEvent) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        double seconds;
    };
    std::vector<Case> cases;
    cases.push_back({"four beats at 120", soundtest::midifile(0, 480, {MidiTrack().tempo(0, 500000).end(1920)}), 2.0});
    cases.push_back({"no tempo: 120 beats a minute", soundtest::midifile(0, 480, {MidiTrack().end(960)}), 1.0});
    cases.push_back({"tempo doubles after one beat",
                     soundtest::midifile(0, 480, {MidiTrack().tempo(0, 500000).tempo(480, 250000).end(960)}), 1.0});
    cases.push_back({"tempo track and a longer note track",
                     soundtest::midifile(1, 96, {MidiTrack().tempo(0, 1000000).end(0),
                                                 MidiTrack().event(0, {0x90, 60, 100}).event(144, {0x80, 60, 0}).end(0)}),
                     1.5});
    cases.push_back({"running status and a system exclusive message",
                     soundtest::midifile(0, 480, {MidiTrack()
                                                      .event(0, {0xf0, 3, 0x7e, 0x7f, 0xf7})
                                                      .event(0, {0x90, 60, 100})
                                                      .event(480, {62, 100})
                                                      .event(480, {60, 0})
                                                      .end(0)}),
                     1.0});
    cases.push_back({"25 frames a second, 40 ticks a frame", soundtest::midifile(0, 0xe728, {MidiTrack().end(1500)}), 1.5});
    cases.push_back({"header and an empty track", soundtest::midifile(0, 480, {MidiTrack().end(0)}), 0.0});
    for (const Case& c : cases) {
        const auto length = plat::midilength(c.file);
        ASSERT_TRUE(length.has_value()) << c.what;
        EXPECT_NEAR(*length, c.seconds, 1e-9) << c.what;
    }
}

TEST(MidiLength, MalformedFilesHaveNoLength) {
    const auto good = soundtest::midifile(0, 480, {MidiTrack().event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0}).end(0)});
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"RIFF instead of MThd", [&] { auto f = good; f[0] = 'R'; return f; }()});
    cases.push_back({"track cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)});
    cases.push_back({"no track", soundtest::midifile(0, 480, {})});
    cases.push_back({"division 0", [&] { auto f = good; f[12] = f[13] = 0; return f; }()});
    cases.push_back({"running status before any status", soundtest::midifile(0, 480, {MidiTrack().event(0, {60, 100}).end(0)})});
    cases.push_back({"delta of five bytes", soundtest::midifile(0, 480, {MidiTrack().raw({0x81, 0x81, 0x81, 0x81, 0x01, 0xff, 0x2f, 0})})});
    cases.push_back({"status byte where a data byte belongs", soundtest::midifile(0, 480, {MidiTrack().event(0, {0x90, 0x90, 100}).end(0)})});
    for (const auto& [what, file] : cases)
        EXPECT_FALSE(plat::midilength(file).has_value()) << what;
}

// The key a pre-rendered tune is packaged under for the browser: FNV-1a's published 64-bit values,
// and one that starts with zeros, which are written out.
TEST(TuneKey, IsTheSixtyFourBitFnv1aOfTheBytesInSixteenHexDigits) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "cbf29ce484222325"},
        {"a", "af63dc4c8601ec8c"},
        {"foobar", "85944171f73967e8"},
        {"baa", "0039231913392937"},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(plat::tunekey(std::vector<uint8_t>(text.begin(), text.end())), key) << '"' << text << '"';
}

// ---- the media player --------------------------------------------------------------------------

std::atomic<int> notifications{0};
// The player under test, and the frames it had played at each of its notifications: stamps on the
// audio clock, which decides every end, so they say the same however late this thread wakes.
std::atomic<const plat::MediaPlayer*> stamped{nullptr};
std::mutex stampslock;
std::vector<uint64_t> stamps;
void countnotification() {
    if (const plat::MediaPlayer* p = stamped.load()) {
        std::lock_guard<std::mutex> hold(stampslock);
        stamps.push_back(p->framesplayed());
    }
    ++notifications;
}

class Player : public soundtest::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        notifications = 0;
        stamps.clear();
        stamped = &player;
    }
    void TearDown() override {
        player.close();
        stamped = nullptr;
        ScratchDir::TearDown();
    }
    bool openfile(const std::vector<uint8_t>& tune) {
        writebytes("tune.mid", tune);
        std::string error;
        const bool ok = player.open("tune.mid", error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // Waits until `count` notifications have come; seconds waited, or a negative number on timeout.
    static double waitfor(int count, double timeout) {
        const auto start = Clock::now();
        while (notifications.load() < count) {
            if (std::chrono::duration<double>(Clock::now() - start).count() > timeout)
                return -1;
            soundtest::sleepms(2);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    plat::MediaPlayer player{countnotification};
};

TEST_F(Player, OpenFailsWithAReasonForWhatCannotPlay) {
    std::string error;
    EXPECT_FALSE(player.open("nothere.mid", error));
    EXPECT_NE(error.find("nothere.mid"), std::string::npos);

    writebytes("junk.mid", std::vector<uint8_t>(100, 0x55));
    error.clear();
    EXPECT_FALSE(player.open("junk.mid", error));
    EXPECT_NE(error.find("not a standard MIDI file"), std::string::npos);

    writebytes("tune.mid", soundtest::heldchord(0.5));
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    error.clear();
    EXPECT_FALSE(player.open("tune.mid", error));
    EXPECT_EQ(error, "no audio device");
    EXPECT_FALSE(player.isopen());
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(plat::audioisopen());
}

// The end of each pass is reported once, on time; asked to play again, the track goes on without a gap.
TEST_F(Player, TuneSoundsAndPlaysAgainThroughTheNotificationWithoutAGap) {
    ASSERT_TRUE(openfile(soundtest::heldchord(1.0)));
    EXPECT_NEAR(player.length(), 1.0, 1e-9);
    ASSERT_TRUE(player.play());
    const double first = waitfor(1, 3.0);
    ASSERT_GT(first, 0) << "no notification at the end of the track";
    EXPECT_GT(first, 0.9);
    EXPECT_LT(first, 2.0);  // SDL_mixer's own end report would come about two seconds after the track
    EXPECT_TRUE(player.play());  // what the window's handler does
    EXPECT_TRUE(player.isplaying());
    soundtest::sleepms(700);
    player.close();
    // Playing on reports each later end once, when the audio passes it, and nothing before: the
    // k-th notification comes within one mixed block after k passes of the track, never earlier.
    const auto track = static_cast<uint64_t>(std::llround(1.0 * plat::devicerate));
    const uint64_t block = plat::devicerate / 10;  // far more than one mixed block
    std::lock_guard<std::mutex> hold(stampslock);
    ASSERT_GE(stamps.size(), 1u);
    for (size_t k = 0; k < stamps.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(stamps[k], (k + 1) * track);
        EXPECT_LT(stamps[k], (k + 1) * track + block);
    }

    const Capture c = Capture::load(capturepath());
    const size_t onset = c.firstabove(300);
    ASSERT_NE(onset, SIZE_MAX) << "the capture is silent";
    EXPECT_GT(c.rms(onset, onset + 44100 * 9 / 10), 500);
    ASSERT_GT(c.frames(), onset + 44100 * 3 / 2);
    // 10 ms windows from the onset through half of the second pass: no run of silence over 0.25 s.
    const size_t window = 441;
    int quietrun = 0, longest = 0;
    for (size_t f = onset; f + window <= onset + 44100 * 3 / 2; f += window) {
        quietrun = c.rms(f, f + window) < 100 ? quietrun + 1 : 0;
        longest = std::max(longest, quietrun);
    }
    EXPECT_LE(longest * 0.01, 0.25) << "longest silence " << longest * 10 << " ms";
    EXPECT_GT(c.rms(onset + 44100 * 11 / 10, onset + 44100 * 14 / 10), 500) << "second pass missing";
}

// A tune whose tempo changes halfway: a slow note, a pause, then two quick notes at four times the
// tempo. Every pass must sound alike, from the first note on: a loop that went on at the last tempo
// or took up the track somewhere in the middle plays another rhythm. 2880 ticks last 1.5 s.
std::vector<uint8_t> tempochange() {
    MidiTrack t;
    t.tempo(0, 500000).event(0, {0xc0, 19});
    t.event(0, {0x90, 64, 110}).event(480, {0x80, 64, 0});                // 0.0 - 0.5 s
    t.tempo(480, 125000);                                                 // silence to 1.0 s
    t.event(0, {0x90, 72, 110}).event(480, {0x80, 72, 0});                // 1.0 - 1.125 s
    t.event(480, {0x90, 67, 110}).event(480, {0x80, 67, 0});              // 1.25 - 1.375 s
    t.end(480);                                                           // silence to 1.5 s
    return soundtest::midifile(0, 480, {t});
}

TEST_F(Player, LoopOfATuneThatChangesTempoStartsAgainFromItsFirstNote) {
    ASSERT_TRUE(openfile(tempochange()));
    EXPECT_NEAR(player.length(), 1.5, 1e-9);
    ASSERT_TRUE(player.play());
    // Played as the game plays it: every end of the track asks for play again, here 0.3 s late, as
    // when the end comes while a fade holds up the window thread. The next pass must not wait for it.
    // Two ends, then as much of a third pass as most of a second of waiting brings.
    std::vector<double> ends;
    size_t answered = 0;
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    while (elapsed() < 10 && (ends.size() < 2 || elapsed() < ends[1] + 0.9)) {
        if (notifications.load() > static_cast<int>(ends.size()))
            ends.push_back(elapsed());
        if (answered < ends.size() && elapsed() > ends[answered] + 0.3) {
            EXPECT_TRUE(player.play());
            ++answered;
        }
        soundtest::sleepms(2);
    }
    player.close();
    ASSERT_GE(ends.size(), 2u) << "the end of the track was not reported at the end of each pass";

    const Capture c = Capture::load(capturepath());
    const size_t onset = c.firstabove(300);
    ASSERT_NE(onset, SIZE_MAX) << "the capture is silent";
    // The organ's level in stretches of each pass (seconds from the pass's start): the long note,
    // its fading pause, the two quick notes with a dip between them, and the fade before the loop.
    struct Stretch {
        double from, to;
        double min, max;
    };
    const Stretch shape[] = {
        {0.06, 0.46, 1500, 1e9}, {0.70, 0.96, 0, 150}, {1.04, 1.10, 1500, 1e9},
        {1.20, 1.24, 0, 800},    {1.30, 1.36, 1500, 1e9}, {1.46, 1.49, 0, 800},
    };
    const size_t window = 441;  // 10 ms
    for (int pass = 0; pass < 3; ++pass) {
        for (const Stretch& st : shape) {
            const auto at = [&](double t) { return onset + static_cast<size_t>(std::lround((1.5 * pass + t) * 44100)); };
            // The third pass is judged on its first note only: the capture runs on in silence after
            // close(), and on a busy machine the sound lags the clock this loop waits by.
            if (pass == 2 && st.to > 0.5)
                continue;
            if (at(st.to) > c.frames())
                continue;
            // The first 10 ms window of the stretch whose level is out of bounds, if any.
            for (size_t f = at(st.from); f + window <= at(st.to); f += window) {
                const double level = c.rms(f, f + window);
                if (level < st.min || level > st.max) {
                    ADD_FAILURE() << "pass " << pass + 1 << " at " << (f - onset) / 44100.0 - 1.5 * pass
                                  << " s: level " << level << ", expected " << st.min << " to " << st.max;
                    break;
                }
            }
        }
    }
    EXPECT_GE(c.frames(), onset + 44100 * 3) << "the second pass is missing";
}

// A track that ends at once reports its end, and asking for play after it does not start a busy loop.
TEST_F(Player, TrackThatEndsAtOnceIsNotStartedAgain) {
    ASSERT_TRUE(openfile(soundtest::midifile(0, 480, {MidiTrack().end(0)})));
    ASSERT_TRUE(player.play());
    ASSERT_GT(waitfor(1, 1.0), 0);
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(player.isplaying());
    soundtest::sleepms(500);
    EXPECT_EQ(notifications.load(), 1);
}

TEST_F(Player, StoppingOnPurposeSendsNoNotification) {
    ASSERT_TRUE(openfile(soundtest::heldchord(0.5)));
    ASSERT_TRUE(player.play());
    soundtest::sleepms(200);
    player.close();
    EXPECT_FALSE(player.isplaying());
    EXPECT_FALSE(plat::audioisopen());
    soundtest::sleepms(800);
    EXPECT_EQ(notifications.load(), 0);
    EXPECT_FALSE(player.play());
}

// ---- the game's music start and its exit routine ------------------------------------------------

class GameMusic : public soundtest::ScratchDir {
protected:
    void TearDown() override {
        deletemusicfile();
        stuff.reset();
        ScratchDir::TearDown();
    }
    void mainarchive(bool withtrack, const std::vector<uint8_t>& track = soundtest::heldchord(0.5)) {
        std::vector<writers::member> members{{"other.bin", std::vector<uint8_t>(64, 1)}};
        if (withtrack)
            members.push_back({"mid.mid", track});
        soundtest::writearchive("Dorvel.stf", members);
        stuff = tStuff::create("Dorvel.stf");
        ASSERT_NE(stuff, nullptr);
    }

    const std::vector<uint8_t> maintune = soundtest::heldchord(0.5);
    const std::vector<uint8_t> extrastune = soundtest::heldchord(0.75);
};

TEST_F(GameMusic, ExtrasTrackIsPlayedWhenExtrasExistsAndTheFileGoesAtTheEnd) {
    mainarchive(true);
    soundtest::writearchive("Extras.stf", {{"glimmet.mid", extrastune}});
    writebytes("xjiodixdrjo.---", std::vector<uint8_t>(5000, 7));  // left over from an earlier run
    startmusic();
    EXPECT_EQ(filebytes("xjiodixdrjo.---"), extrastune);
    EXPECT_TRUE(musicplaying());
    deletemusicfile();
    EXPECT_FALSE(musicplaying());
    EXPECT_FALSE(std::filesystem::exists("xjiodixdrjo.---"));
    EXPECT_FALSE(plat::audioisopen());
}

TEST_F(GameMusic, MainTrackIsPlayedWithoutExtras) {
    mainarchive(true);
    startmusic();
    EXPECT_EQ(filebytes("xjiodixdrjo.---"), maintune);
    EXPECT_TRUE(musicplaying());
}

// Whatever keeps the music from playing is told in one line, and the game goes on without it.
TEST_F(GameMusic, WithoutPlayableMusicOneLineAndNoMusic) {
    struct Case {
        const char* what;
        bool maintrack;
        std::vector<uint8_t> extras;  // empty: no Extras.stf
        bool nodevice;
        const char* says;
    };
    const Case cases[] = {
        {"Extras.stf is no archive", true, std::vector<uint8_t>(100, 'x'), false, "Extras.stf is not an archive"},
        {"track missing and no earlier file", false, {}, false, "cannot read xjiodixdrjo.---"},
        {"no audio device", true, {}, true, "no audio device"},
    };
    for (const Case& c : cases) {
        mainarchive(c.maintrack);
        if (!c.extras.empty())
            writebytes("Extras.stf", c.extras);
        setenv("SDL_AUDIODRIVER", c.nodevice ? "no-such-driver" : "disk", 1);
        testing::internal::CaptureStderr();
        startmusic();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(musicplaying()) << c.what;
        EXPECT_EQ(gamelines(err), 1) << c.what << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        deletemusicfile();
        EXPECT_FALSE(std::filesystem::exists("xjiodixdrjo.---")) << c.what;
        std::filesystem::remove("Extras.stf");
    }
}

// The notification travels through the window's message loop to the form's handler, which plays again.
class MusicForm : public plat::Form {
public:
    MusicForm() : Form("test", 640, 480) {}
    void MediaPlayerNotify() override {
        ++notified;
        musicnotify();
    }
    bool idlework() const override { return false; }
    int notified = 0;
};

TEST_F(GameMusic, NotificationsReachTheFormAndTheMusicGoesOnUntilItIsDeleted) {
    ASSERT_TRUE(plat::application().initialize());
    plat::application().reset();
    mainarchive(true);
    startmusic();
    ASSERT_TRUE(musicplaying());
    MusicForm form;
    const auto start = Clock::now();
    while (form.notified < 2 && std::chrono::duration<double>(Clock::now() - start).count() < 4) {
        plat::application().handlepass(form, false);
        soundtest::sleepms(5);
    }
    EXPECT_EQ(form.notified, 2) << "two ends of a half-second track";
    EXPECT_TRUE(musicplaying());
    deletemusicfile();
    const auto stopped = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - stopped).count() < 0.7) {
        plat::application().handlepass(form, false);
        soundtest::sleepms(5);
    }
    EXPECT_EQ(form.notified, 2);
    EXPECT_FALSE(musicplaying());
}

// A header-only track "finishes" at once: its one end is reported, then the game is told once and
// the music stays off instead of restarting over and over.
TEST_F(GameMusic, TrackThatEndsAtOnceStopsAfterOneNotification) {
    ASSERT_TRUE(plat::application().initialize());
    plat::application().reset();
    mainarchive(true, soundtest::midifile(0, 480, {MidiTrack().end(0)}));
    MusicForm form;
    testing::internal::CaptureStderr();
    startmusic();
    // The soundfont loads off the window thread first, which takes its time on a busy machine: the
    // end is waited for, then half a second for a restart that must not come (the player is loaded
    // by then, and the track is over at once).
    auto passesfor = [&form](double seconds, const std::function<bool()>& until) {
        const auto start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < seconds && !until()) {
            plat::application().handlepass(form, false);
            soundtest::sleepms(5);
        }
    };
    passesfor(60, [&form] { return form.notified > 0; });
    passesfor(0.5, [] { return false; });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(form.notified, 1);
    EXPECT_FALSE(musicplaying());
    EXPECT_EQ(gamelines(err), 1) << err;
    EXPECT_NE(err.find("ended at once"), std::string::npos) << err;
}

} // namespace
