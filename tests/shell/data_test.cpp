// The game data: the level chain, loading every game picture into its slot with the right memory
// flag and palette, replacing the full-screen picture, and key polling through `keys`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "archive/stuff.h"
#include "display/display.h"
#include "display/palette.h"
#include "gameassets.h"
#include "platform/input/keyboard.h"
#include "world/gamedata.h"
#include "world/keys.h"

namespace {

using harness::picture;

// Every test runs inside its own temporary directory, because the archive is written and opened by
// the relative name "Dorvel.stf".
class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        olddir = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "dorvel-data-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so the string must be writable and
        // `dir` may be taken from it only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::filesystem::current_path(dir);
        emptyslots();
    }
    // Slots are globals: start every test from empty ones.
    static void emptyslots() {
        // The second argument is the index of the last sprite to free, not a count: 0 frees a
        // single sprite and 5 frees the six pictures of a rider. An array that grows needs its
        // number here raised too.
        for (TSprite* s : {&background, &altpicture, &cursor, &quitquestion, &track, &scenery, &damagebar, &progressbar})
            freesprites(s, 0);
        for (auto& r : riderinfo)
            freesprites(r.images.data(), 5);
        freesprites(quitbutton.data(), 1);
        freesprites(godbutton.data(), 1);
        freesprites(sorrybutton.data(), 1);
        freesprites(vrellimages.data(), 1);
        freesprites(fanimages.data(), 2);
        freesprites(papaimages.data(), 3);
        freesprites(quorbinimages.data(), 4);
        freesprites(trashimages.data(), 5);
    }
    void TearDown() override {
        // The archive object is dropped before its file is deleted, and the old working directory
        // is restored before the temporary one is removed.
        stuff.reset();
        std::filesystem::current_path(olddir);
        std::filesystem::remove_all(dir);
    }
    void open(const std::vector<writers::member>& members) {
        harness::writearchive("Dorvel.stf", members);
        stuff = tStuff::create("Dorvel.stf");
        ASSERT_TRUE(stuff);
    }
    // The colour index in the middle of a loaded picture: tells which member filled the slot.
    static int centre(const TSprite& s) {
        // No colour index is negative, so an empty slot can never match a picture's expected
        // colour.
        if (!s.surface)
            return -1;
        // Integer division picks the middle pixel: a picture of 61 × 101 is read at row 50, column
        // 30.
        return s.surface->row(s.height / 2)[s.width / 2];
    }
    std::filesystem::path olddir, dir;
};

TEST(LevelChain, LinksThreeLevelsAndEndsWithNone) {
    // Addresses are compared, so each link must lead to the entry in this same array and not to a
    // copy of it.
    EXPECT_EQ(levels[0].next, &levels[1]);
    EXPECT_EQ(levels[1].next, &levels[2]);
    EXPECT_EQ(levels[2].next, nullptr);
}

TEST_F(DataTest, LoadAssetsFillsEverySlotFromItsMemberWithItsMemoryFlag) {
    open(harness::mainmembers());
    loadassets();

    struct Slot {
        std::string member;
        const TSprite* sprite;
        bool systemmemory;
    };
    std::vector<Slot> slots = {
        {"track.pcx", &track, false},       {"damage.pcx", &damagebar, true},
        {"progress.pcx", &progressbar, true}, {"rlyquit.pcx", &quitquestion, true},
        {"cursor1.pcx", &cursor, true},
    };
    const char* riders[] = {"yorv", "zalik", "wezz"};
    // Member names count from 1 and slots from 0: "zalik4.pcx" belongs in riderinfo[1].images[3].
    for (size_t r = 0; r < 3; ++r)
        for (size_t n = 1; n <= 6; ++n)
            slots.push_back({riders[r] + std::to_string(n) + ".pcx", &riderinfo[r].images[n - 1], false});
    // Takes the first sprite and a true count, unlike freesprites with its last index: the six
    // trash pictures are 6 here and 5 in emptyslots().
    auto addall = [&](const char* stem, const TSprite* first, size_t count, bool sys) {
        for (size_t n = 1; n <= count; ++n)
            slots.push_back({stem + std::to_string(n) + ".pcx", first + (n - 1), sys});
    };
    addall("trash", trashimages.data(), 6, false);
    addall("fan", fanimages.data(), 3, false);
    addall("vrell", vrellimages.data(), 2, false);
    addall("papa", papaimages.data(), 4, false);
    addall("quorbin", quorbinimages.data(), 5, false);
    addall("quit", quitbutton.data(), 2, true);
    addall("god", godbutton.data(), 2, true);
    addall("sorry", sorrybutton.data(), 2, true);

    for (const Slot& s : slots) {
        const harness::testpicture& p = picture(s.member);
        // An assertion rather than an expectation, since the checks below dereference the surface.
        ASSERT_TRUE(s.sprite->surface) << s.member;
        EXPECT_EQ(s.sprite->width, p.width) << s.member;
        EXPECT_EQ(s.sprite->height, p.height) << s.member;
        EXPECT_EQ(centre(*s.sprite), p.colour) << s.member;
        // The flag is one bit among the surface's capabilities, so it is masked out and turned
        // into a bool before comparing.
        EXPECT_EQ((s.sprite->surface->caps() & plat::caps_systemmemory) != 0, s.systemmemory) << s.member;
        EXPECT_EQ(s.sprite->kind, 4) << s.member;
    }
    // The scenery is an empty 640 × 480 surface in video memory, filled at each level start.
    ASSERT_TRUE(scenery.surface);
    EXPECT_EQ(scenery.width, 640);
    EXPECT_EQ(scenery.height, 480);
    EXPECT_EQ(scenery.kind, 0);
    EXPECT_EQ(scenery.surface->caps() & plat::caps_systemmemory, 0u);

    // Loading also sets the current level to the first of the chain, so its `next` already points
    // at the second.
    EXPECT_EQ(level.titlepic, "level1.pcx");
    EXPECT_EQ(level.scenerypic, "wall.pcx");
    EXPECT_EQ(level.rarity, 130);
    EXPECT_EQ(level.next, &levels[1]);
    // `palette` is the last picture's; the kept palette is the sixth trash picture's.
    tpalette cursorpalette{};
    const auto raw = harness::paletteof(picture("cursor1.pcx").seed);
    // The raw palette is a run of red, green, blue triples, so entry 7 sits at bytes 21 to 23. The
    // fourth field stays 0, as the whole-palette comparison below requires.
    for (int i = 0; i < 256; ++i)
        cursorpalette[i] = {raw[3 * i], raw[3 * i + 1], raw[3 * i + 2], 0};
    EXPECT_EQ(palette, cursorpalette);
    // In these test palettes green holds the picture's seed and so tells whose palette it is,
    // while red holds the entry's own index.
    EXPECT_EQ(savedpalette[7].green, picture("trash6.pcx").seed);
    EXPECT_EQ(savedpalette[7].red, 7);
}

TEST_F(DataTest, AMissingPictureLeavesItsSlotEmptyAndTheRestLoads) {
    auto members = harness::mainmembers();
    // Because names count from 1, these two members leave riderinfo[2].images[0] and quitbutton[1]
    // empty.
    harness::dropmember(members, "wezz1.pcx");
    harness::dropmember(members, "quit2.pcx");
    open(members);
    loadassets();
    EXPECT_FALSE(riderinfo[2].images[0].surface);
    EXPECT_EQ(riderinfo[2].images[0].width, 0);
    EXPECT_EQ(riderinfo[2].images[0].height, 0);
    EXPECT_FALSE(quitbutton[1].surface);
    // The next rider picture must sit in its own slot and not have moved up into the gap, and the
    // cursor shows that loading went on past both missing members.
    EXPECT_EQ(centre(riderinfo[2].images[1]), picture("wezz2.pcx").colour);
    EXPECT_EQ(centre(cursor), picture("cursor1.pcx").colour);
}

TEST_F(DataTest, ShowPictureReplacesThePixelsOnlyAndKeepsThePalette) {
    open(harness::mainmembers());
    // Gives the background a surface first, since the test is about replacing pixels in one that
    // already exists.
    stuff->loadpcx(background, "chback.pcx", true);
    const auto surface = background.surface;
    tpalette sentinel{};
    // A palette that belongs to no picture: if showpicture() stored the one from "crash.pcx", the
    // comparison at the end would fail.
    sentinel[3] = {1, 2, 3, 0};
    palette = sentinel;
    showpicture("crash.pcx");
    EXPECT_EQ(background.surface, surface);
    EXPECT_EQ(centre(background), picture("crash.pcx").colour);
    // The corner is checked as well as the centre, so a copy that filled only part of the surface
    // would be noticed.
    EXPECT_EQ(background.surface->row(0)[0], picture("crash.pcx").colour);
    EXPECT_EQ(palette, sentinel);
}

TEST(KeyPolling, KeysAskTheLiveKeyState) {
    initinputmodule();
    // `keys` is a pointer that initinputmodule() has to fill; the loop below dereferences it.
    ASSERT_NE(keys, nullptr);
    for (uint8_t vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_CONTROL, VK_ESCAPE}) {
        EXPECT_FALSE(keys->isdown(vk));
        plat::holdkey(vk, true);
        EXPECT_TRUE(keys->isdown(vk));
        // Each key is let go before the next is tried, so no held key carries over into later
        // checks.
        plat::holdkey(vk, false);
        EXPECT_FALSE(keys->isdown(vk));
    }
}

} // namespace
