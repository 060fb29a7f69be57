// The effect cache: panned plays, overlapping copies, the five-node limit, and silence without a device.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "archive/stuff.h"
#include "display/display.h"
#include "platform/audio/audio.h"
#include "platform/core/exitprocs.h"
#include "sound/sound.h"
#include "soundtest.h"

namespace {

using soundtest::Capture;

// Exercises the effect cache from the archive to the mixed output. A test writes and opens an
// archive, starts the device, and lets playsound() find, load or replay an effect; it then looks
// at the chain of nodes, newest first, or at the capture that finish() returns. The code under
// test works on globals (`backbuffer`, `soundok`, `sounds` and `stuff`), so SetUp() gives them
// known values and TearDown() clears the last three. The list goes before the device in both
// clean-up paths, and finish() ends the session: another round needs a new list and startsound().
class Effects : public soundtest::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        backbuffer.width = 640;
        soundok = false;
        sounds = std::make_unique<tsoundlist>();
    }
    void TearDown() override {
        // The list goes first because its buffers belong to the device that closesound() closes.
        sounds.reset();
        closesound();
        soundok = false;
        stuff.reset();
        ScratchDir::TearDown();
    }
    void openarchive(const std::vector<writers::member>& members) {
        soundtest::writearchive("Dorvel.stf", members);
        stuff = tStuff::create("Dorvel.stf");
        ASSERT_NE(stuff, nullptr);
    }
    void startsound() {
        // initsound() reports the result and the caller stores it in `soundok`, so a test that
        // skips this helper has to set the flag itself.
        soundok = initsound(0);
        ASSERT_TRUE(soundok);
    }
    // Lets everything that plays finish, releases the device and reads what it mixed.
    Capture finish() {
        sounds.reset();
        closesound();
        soundok = false;
        return Capture::load(capturepath());
    }
    static void waitsilent(const soundrec* node) {
        // Gives up after 500 * 10 ms, about 5 s; the longest wave in these tests lasts 2 s.
        for (int i = 0; i < 500 && node->buffer->playing(); ++i)
            soundtest::sleepms(10);
        ASSERT_FALSE(node->buffer->playing());
    }
    // Follows the chain from the head, so the expected lists in the tests run from the newest load
    // to the oldest.
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const soundrec* p = sounds->head; p != nullptr; p = p->next)
            n.push_back(p->name);
        return n;
    }
};

TEST(Panof, ScreenXToPanAtWidth640) {
    backbuffer.width = 640;
    // Each value is (x - 320) * 31: x = 639 gives 319 * 31 = 9889. Positions off the screen are
    // not cut off, so x = 700 gives 11780, beyond the 10000 at which the device's pan law stops.
    const std::pair<int32_t, int32_t> cases[] = {{0, -9920}, {320, 0}, {639, 9889}, {-2, -9982}, {642, 9982}, {700, 11780}};
    for (auto [x, pan] : cases)
        EXPECT_EQ(panof(x), pan) << "x = " << x;
}

TEST(Panof, WithoutADisplayWidthEverythingIsCentred) {
    backbuffer.width = 0;
    EXPECT_EQ(panof(0), 0);
    EXPECT_EQ(panof(500), 0);
    // `backbuffer` is global and this test has no fixture to put it back, so the width is restored
    // for whatever runs next.
    backbuffer.width = 640;
}

TEST_F(Effects, PanofZeroSoundsLeftAndTheCentreIsBalanced) {
    openarchive({{"pan.wav", soundtest::constantwave(1, 22050, 16, 0.2, 8000)}});
    struct Case {
        int32_t x;
        double mindb, maxdb;  // left over right
    };
    // The limits are left over right in decibels: at least 20 dB to the left, within 1 dB at the
    // centre, at least 20 dB to the right. 1e9 stands for no limit.
    const Case cases[] = {{0, 20, 1e9}, {320, -1, 1}, {639, -1e9, -20}};
    for (const Case& c : cases) {
        // finish() destroyed the list and closed the device in the round before, so every position
        // starts afresh and is measured alone.
        sounds = std::make_unique<tsoundlist>();
        startsound();
        sounds->playsound("pan.wav", panof(c.x));
        ASSERT_EQ(sounds->count(), 1);
        waitsilent(sounds->head);
        const Capture cap = finish();
        const double left = cap.energy(0), right = cap.energy(1);
        ASSERT_GT(left + right, 0) << "x = " << c.x;
        // At full pan one side can be exactly 0, where the ratio or its logarithm is infinite.
        // Such a side counts as ±1e9, which still meets the limits; the assertion before rules out
        // silence on both.
        const double db = right == 0 ? 1e9 : left == 0 ? -1e9 : 10 * std::log10(left / right);
        EXPECT_GE(db, c.mindb) << "x = " << c.x;
        EXPECT_LE(db, c.maxdb) << "x = " << c.x;
    }
}

TEST_F(Effects, SameEffectRequestedWhilePlayingSoundsThreeTimesAtOnce) {
    openarchive({{"boom.wav", soundtest::constantwave(1, 22050, 16, 1.0, 5000)}});
    startsound();
    // The wave lasts a second, so the earlier copies still sound when the next request comes, and
    // each request has to load a node of its own.
    for (int i = 0; i < 3; ++i)
        sounds->playsound("boom.wav", 0);
    EXPECT_EQ(sounds->count(), 3);
    EXPECT_EQ(names(), (std::vector<std::string>{"boom.wav", "boom.wav", "boom.wav"}));
    for (const soundrec* p = sounds->head; p != nullptr; p = p->next)
        EXPECT_TRUE(p->buffer->playing());
    // The head was started last, so once it is silent the two equally long older copies are over
    // too.
    waitsilent(sounds->head);
    const Capture cap = finish();
    // Half a second in, all three copies of the constant 5000 sound on top of one another.
    const size_t onset = cap.firstabove(1000);
    ASSERT_NE(onset, SIZE_MAX);
    // 22050 frames are half a second at 44.1 kHz. Three times 5000 is 15000, far below the 16-bit
    // limit of 32767, so the sum is not clipped.
    EXPECT_NEAR(cap.samples[2 * (onset + 22050)], 15000, 100);
    EXPECT_NEAR(cap.samples[2 * (onset + 22050) + 1], 15000, 100);
}

// Only the newest node of a name decides: while it plays, another copy is loaded even if an older
// one is silent; once it is silent it is replayed from memory without the archive.
TEST_F(Effects, NewestNodeOfANameDecidesBetweenReplayAndLoad) {
    openarchive({{"long.wav", soundtest::constantwave(1, 22050, 16, 1.0, 3000)}});
    startsound();
    sounds->playsound("long.wav", 0);
    soundrec* first = sounds->head;
    // The offset sets up the case: the first copy ends at about 1.0 s and the second at about 1.5
    // s, which leaves half a second with the older silent and the newer playing.
    soundtest::sleepms(500);
    sounds->playsound("long.wav", 0);
    soundrec* second = sounds->head;
    ASSERT_NE(first, second);
    waitsilent(first);
    ASSERT_TRUE(second->buffer->playing()) << "the second copy should still sound half a second longer";
    sounds->playsound("long.wav", 0);
    EXPECT_EQ(sounds->count(), 3);
    EXPECT_NE(sounds->head, second);

    waitsilent(sounds->head);
    stuff.reset();  // a hit must not need the archive
    // A pan other than the first one shows that a replay takes the pan of the new request and not
    // the one stored from the load.
    sounds->playsound("long.wav", -5000);
    EXPECT_EQ(sounds->count(), 3);
    EXPECT_TRUE(sounds->head->buffer->playing());
    EXPECT_EQ(sounds->head->buffer->pan(), -5000);
}

TEST_F(Effects, SixDifferentEffectsLeaveTheLastFiveAndDropTheFirstLoaded) {
    std::vector<writers::member> members;
    for (int i = 1; i <= 6; ++i)
        members.push_back({"e" + std::to_string(i) + ".wav", soundtest::constantwave(1, 22050, 16, 0.05, 1000)});
    openarchive(members);
    startsound();
    for (int i = 1; i <= 5; ++i)
        sounds->playsound("e" + std::to_string(i) + ".wav", 0);
    EXPECT_EQ(sounds->count(), 5);
    // While e1 still sounded, the next request would load a second copy instead of replaying this
    // one.
    waitsilent(sounds->find("e1.wav"));
    sounds->playsound("e1.wav", 0);  // played again from the cache: does not make it newer
    EXPECT_EQ(sounds->count(), 5);
    sounds->playsound("e6.wav", 0);
    // The chain is in order of loading, not of use: e1 was played last but loaded first, so it
    // makes room for e6.
    EXPECT_EQ(names(), (std::vector<std::string>{"e6.wav", "e5.wav", "e4.wav", "e3.wav", "e2.wav"}));
}

TEST_F(Effects, DroppedNodeThatWasPlayingFallsSilent) {
    std::vector<writers::member> members{{"a.wav", soundtest::constantwave(1, 22050, 16, 2.0, 4000)}};
    // The other five waves hold only zeros, so whatever sounds in the capture comes from a.wav.
    for (char c = 'b'; c <= 'f'; ++c)
        members.push_back({std::string(1, c) + ".wav", soundtest::constantwave(1, 22050, 16, 0.05, 0)});
    openarchive(members);
    startsound();
    sounds->playsound("a.wav", 0);
    soundtest::sleepms(200);
    // Five more names fill the limit of five, and the last load pushes out a.wav about 200 ms into
    // its two seconds.
    for (char c = 'b'; c <= 'f'; ++c)
        sounds->playsound(std::string(1, c) + ".wav", 0);
    EXPECT_EQ(sounds->find("a.wav"), nullptr);
    EXPECT_EQ(sounds->count(), 5);
    soundtest::sleepms(700);
    const Capture cap = finish();
    EXPECT_GT(cap.soundingframes(), 44100u / 10);
    EXPECT_LT(cap.soundingframes(), 44100u * 8 / 10);  // far less than the two seconds it holds
    EXPECT_GT(cap.frames() - cap.endofsound(), 44100u * 3 / 10) << "the capture must go on in silence";
}

TEST_F(Effects, NamesDifferingInCaseAreSeparateEntriesOfTheSameMember) {
    openarchive({{"hurt1.wav", soundtest::constantwave(1, 22050, 16, 0.05, 1000)}});
    startsound();
    sounds->playsound("hurt1.wav", 0);
    // The archive finds the member whatever the case, but the cache compares names exactly. The
    // second spelling therefore misses the first node and loads its own copy.
    sounds->playsound("HURT1.WAV", 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"HURT1.WAV", "hurt1.wav"}));
    EXPECT_EQ(sounds->find("Hurt1.wav"), nullptr);
}

TEST_F(Effects, AnEffectThatCannotLoadAddsNoNodeAndIsTriedAgainNextTime) {
    std::vector<writers::member> members;
    for (int i = 1; i <= 5; ++i)
        members.push_back({"e" + std::to_string(i) + ".wav", soundtest::constantwave(1, 22050, 16, 0.05, 1000)});
    openarchive(members);
    startsound();
    for (int i = 1; i <= 5; ++i)
        sounds->playsound("e" + std::to_string(i) + ".wav", 0);
    sounds->playsound("gone.wav", 0);
    EXPECT_EQ(sounds->count(), 4);  // the oldest made room before the load failed
    EXPECT_EQ(sounds->find("e1.wav"), nullptr);
    ASSERT_TRUE(std::filesystem::exists("output.txt"));
    // Removing the file makes its return proof of a second attempt; a remembered failure would
    // leave it missing.
    std::filesystem::remove("output.txt");
    sounds->playsound("gone.wav", 0);
    EXPECT_TRUE(std::filesystem::exists("output.txt"));
    // With four nodes there is already room, so the repeated failure drops nothing more.
    EXPECT_EQ(sounds->count(), 4);
}

TEST_F(Effects, WithoutADeviceNothingIsReadLoadedOrWritten) {
    openarchive({{"boom.wav", soundtest::constantwave(1, 22050, 16, 0.1, 1000)}});
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    soundok = initsound(0);
    EXPECT_FALSE(soundok);
    sounds->playsound("boom.wav", 0);
    sounds->playsound("missing.wav", 0);
    EXPECT_EQ(sounds->count(), 0);
    // A failed load writes output.txt, so its absence after asking for missing.wav shows that no
    // load was tried.
    EXPECT_FALSE(std::filesystem::exists("output.txt"));
    EXPECT_FALSE(plat::audioisopen());
}

TEST_F(Effects, InitsoundRefusesUnknownCooperativeLevels) {
    EXPECT_FALSE(initsound(3));
    EXPECT_FALSE(plat::audioisopen());
    EXPECT_TRUE(initsound(2));
}

TEST_F(Effects, ModuleStartRegistersClosesoundAsAnExitRoutine) {
    initsoundmodule();
    startsound();
    ASSERT_TRUE(plat::audioisopen());
    plat::runexitprocs();
    EXPECT_FALSE(plat::audioisopen());
    // Closing twice has to be harmless, because TearDown() calls closesound() again after a test
    // that has already closed the device.
    closesound();  // again: nothing left to do
    EXPECT_FALSE(plat::audioisopen());
}

TEST_F(Effects, CorruptSizeFieldReachesTheCallerAsAnInOutError) {
    auto m = soundtest::constantwave(1, 22050, 16, 0.1, 1000);
    // The field now claims 2147483647 bytes, far more than a wave of 0.1 s holds.
    soundtest::putle32(m, 40, 0x7fffffff);
    openarchive({{"bad.wav", m}});
    startsound();
    EXPECT_THROW(sounds->playsound("bad.wav", 0), plat::InOutError);
    // The exception must leave the list as it was, without a half-loaded node.
    EXPECT_EQ(sounds->count(), 0);
}

// The chain operations the cache is built on.
TEST(SoundList, UnlinkTakesOutHeadMiddleOrNothing) {
    tsoundlist list;
    soundrec* nodes[3];
    for (auto*& n : nodes) {
        n = new soundrec;
        // Each push goes to the front, so the chain runs nodes[2], nodes[1], nodes[0].
        list.push(n);
    }
    soundrec stranger;
    // A node that is not in the chain must leave it untouched.
    list.unlink(&stranger);
    EXPECT_EQ(list.count(), 3);
    list.unlink(nodes[1]);  // middle
    EXPECT_EQ(list.head, nodes[2]);
    EXPECT_EQ(list.head->next, nodes[0]);
    list.unlink(nodes[2]);  // head
    EXPECT_EQ(list.head, nodes[0]);
    EXPECT_EQ(list.count(), 1);
    // unlink() only takes a node out of the chain, so the two unlinked nodes are freed here, while
    // nodes[0] is left to dropoldest().
    delete nodes[1];
    delete nodes[2];
    list.dropoldest();
    EXPECT_EQ(list.head, nullptr);
    list.dropoldest();  // empty: nothing happens
    EXPECT_EQ(list.count(), 0);
}

} // namespace
