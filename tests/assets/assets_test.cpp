// Runs artgen and checks its pictures against what the game needs: members and sizes, palettes and the
// colour key, seamless tiling, where things stand, and that the real picture sizes make a fair game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "display/unpackpcx.h"

namespace fs = std::filesystem;

namespace {

struct picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    std::vector<uint8_t> palette;  // 768 bytes
    uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

std::vector<uint8_t> slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

int u16(const std::vector<uint8_t>& d, size_t at) { return d[at] | d[at + 1] << 8; }

// Decodes an 8-bit PCX file, checking the header fields every reader relies on.
picture decode(const fs::path& path) {
    std::vector<uint8_t> d = slurp(path);
    picture p;
    EXPECT_GE(d.size(), 128u + 769u) << path;
    if (d.size() < 128 + 769)
        return p;
    EXPECT_EQ(d[0], 10) << path;
    EXPECT_EQ(d[2], 1) << path;
    EXPECT_EQ(d[3], 8) << path;
    EXPECT_EQ(d[65], 1) << path;
    p.w = u16(d, 8) - u16(d, 4) + 1;
    p.h = u16(d, 10) - u16(d, 6) + 1;
    EXPECT_EQ(u16(d, 66), p.w) << path;
    EXPECT_EQ(d[d.size() - 769], 12) << path;
    p.px.assign(static_cast<size_t>(p.w) * p.h, 0xEE);
    unpackpcx(d.data() + 128, d.size() - 128 - 769, p.px.data(), p.w * p.h);
    p.palette.assign(d.end() - 768, d.end());
    return p;
}

const char* const game_members[] = {
    "chback.pcx", "quitback.pcx", "crash.pcx", "win.pcx", "level1.pcx", "level2.pcx", "level3.pcx",
    "wall.pcx", "grate.pcx", "back3.pcx", "track.pcx",
    "yorv1.pcx", "yorv2.pcx", "yorv3.pcx", "yorv4.pcx", "yorv5.pcx", "yorv6.pcx",
    "zalik1.pcx", "zalik2.pcx", "zalik3.pcx", "zalik4.pcx", "zalik5.pcx", "zalik6.pcx",
    "wezz1.pcx", "wezz2.pcx", "wezz3.pcx", "wezz4.pcx", "wezz5.pcx", "wezz6.pcx",
    "vrell1.pcx", "vrell2.pcx", "fan1.pcx", "fan2.pcx", "fan3.pcx",
    "quorbin1.pcx", "quorbin2.pcx", "quorbin3.pcx", "quorbin4.pcx", "quorbin5.pcx",
    "trash1.pcx", "trash2.pcx", "trash3.pcx", "trash4.pcx", "trash5.pcx", "trash6.pcx",
    "papa1.pcx", "papa2.pcx", "papa3.pcx", "papa4.pcx",
    "quit1.pcx", "quit2.pcx", "god1.pcx", "god2.pcx", "sorry1.pcx", "sorry2.pcx",
    "rlyquit.pcx", "damage.pcx", "progress.pcx", "cursor1.pcx",
    "plovex1.pcx", "plovex2.pcx", "plovex3.pcx", "plovex4.pcx", "plovex5.pcx", "plovex6.pcx"};
const char* const own_palette_members[] = {"Vexlor.pcx", "title.pcx", "title2.pcx"};
const char* const opaque_members[] = {"chback.pcx", "quitback.pcx", "crash.pcx", "win.pcx", "level1.pcx",
                                      "level2.pcx", "level3.pcx", "wall.pcx", "grate.pcx", "back3.pcx",
                                      "damage.pcx", "progress.pcx"};

fs::path fresh_dir(const std::string& stem) {
    fs::path dir = fs::temp_directory_path() / (stem + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

bool run_artgen(const fs::path& dir) {
    std::string cmd = std::string("\"") + ARTGEN_PATH + "\" \"" + dir.string() + "\" > /dev/null";
    return std::system(cmd.c_str()) == 0;
}

// One run of the generator shared by every test.
class generated : public ::testing::Test {
protected:
    // ctest runs every test in its own process; they share one generation per build of artgen,
    // published by an atomic rename so that parallel runs never see a half-written folder.
    static void SetUpTestSuite() {
        const fs::path tool(ARTGEN_PATH);
        const auto stamp = fs::last_write_time(tool).time_since_epoch().count();
        dir_ = fs::temp_directory_path() /
               ("dorvel-art-" + std::to_string(fs::file_size(tool)) + "-" + std::to_string(stamp));
        if (!fs::exists(dir_)) {
            fs::path mine = fresh_dir("dorvel-art-new-");
            ASSERT_TRUE(run_artgen(mine)) << "artgen failed";
            std::error_code err;
            fs::rename(mine, dir_, err);
            if (err)
                fs::remove_all(mine);
            else
                forget_old_generations();
        }
        for (const auto& e : fs::directory_iterator(dir_))
            files_[e.path().filename().string()] = slurp(e.path());
        for (const char* n : game_members)
            if (fs::exists(dir_ / n))
                pics_[n] = decode(dir_ / n);
        for (const char* n : own_palette_members)
            if (fs::exists(dir_ / n))
                pics_[n] = decode(dir_ / n);
    }

    // Generations made by earlier builds of artgen more than an hour ago.
    static void forget_old_generations() {
        std::error_code err;
        const auto now = fs::file_time_type::clock::now();
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), err)) {
            const std::string name = e.path().filename().string();
            if (e.path() == dir_ || name.rfind("dorvel-art-", 0) != 0 || name.size() < 12 ||
                !std::isdigit(static_cast<unsigned char>(name[11])))
                continue;
            if (now - fs::last_write_time(e.path(), err) > std::chrono::hours(1))
                fs::remove_all(e.path(), err);
        }
    }

    static const picture& pic(const std::string& name) {
        static const picture none;
        auto it = pics_.find(name);
        return it == pics_.end() ? none : it->second;
    }

    static fs::path dir_;
    static std::map<std::string, picture> pics_;
    static std::map<std::string, std::vector<uint8_t>> files_;  // every file as generated
};

fs::path generated::dir_;
std::map<std::string, picture> generated::pics_;
std::map<std::string, std::vector<uint8_t>> generated::files_;

TEST_F(generated, EveryMemberIsWrittenWithItsSize) {
    for (const char* n : game_members)
        EXPECT_TRUE(pics_.count(n)) << n << " missing";
    for (const char* n : own_palette_members)
        EXPECT_TRUE(pics_.count(n)) << n << " missing";
    const struct {
        const char* name;
        int w, h;
    } fixed[] = {{"Vexlor.pcx", 640, 480}, {"title.pcx", 640, 480},  {"title2.pcx", 640, 480},
                 {"chback.pcx", 640, 480}, {"quitback.pcx", 640, 480}, {"crash.pcx", 640, 480},
                 {"win.pcx", 640, 480},    {"level1.pcx", 640, 480}, {"level2.pcx", 640, 480},
                 {"level3.pcx", 640, 480}, {"wall.pcx", 640, 480},   {"grate.pcx", 640, 480},
                 {"back3.pcx", 640, 480},  {"track.pcx", 640, 120}};
    for (const auto& f : fixed) {
        EXPECT_EQ(pic(f.name).w, f.w) << f.name;
        EXPECT_EQ(pic(f.name).h, f.h) << f.name;
    }
    EXPECT_EQ(pic("progress.pcx").w, 160);
    EXPECT_GT(pic("damage.pcx").w, 0);
    EXPECT_EQ(pic("damage.pcx").w % 12, 0) << "health 1 to 6 must give whole segments";
    // Sets whose pictures must share one size: the game takes boxes and hit areas from picture 1.
    const std::vector<std::vector<std::string>> sets = {
        {"yorv1.pcx", "yorv2.pcx", "yorv3.pcx", "yorv4.pcx", "yorv5.pcx", "yorv6.pcx"},
        {"zalik1.pcx", "zalik2.pcx", "zalik3.pcx", "zalik4.pcx", "zalik5.pcx", "zalik6.pcx"},
        {"wezz1.pcx", "wezz2.pcx", "wezz3.pcx", "wezz4.pcx", "wezz5.pcx", "wezz6.pcx"},
        {"plovex1.pcx", "plovex2.pcx", "plovex3.pcx", "plovex4.pcx", "plovex5.pcx", "plovex6.pcx"},
        {"quit1.pcx", "quit2.pcx"}, {"god1.pcx", "god2.pcx"}, {"sorry1.pcx", "sorry2.pcx"},
        {"papa1.pcx", "papa2.pcx", "papa3.pcx", "papa4.pcx"}};
    for (const auto& set : sets)
        for (const std::string& n : set) {
            EXPECT_EQ(pic(n).w, pic(set[0]).w) << n;
            EXPECT_EQ(pic(n).h, pic(set[0]).h) << n;
        }
}

TEST_F(generated, GamePicturesShareOnePaletteAndTitlesHaveTheirOwn) {
    const std::vector<uint8_t>& game = pic("trash6.pcx").palette;
    ASSERT_EQ(game.size(), 768u);
    EXPECT_EQ(game[0], 0);
    EXPECT_EQ(game[1], 0);
    EXPECT_EQ(game[2], 0);
    for (const char* n : game_members)
        EXPECT_EQ(pic(n).palette, game) << n;
    EXPECT_NE(pic("title.pcx").palette, pic("title2.pcx").palette);
    // The shared palette keeps a second black for opaque black.
    bool second_black = false;
    for (int i = 1; i < 256; ++i)
        second_black |= game[i * 3] == 0 && game[i * 3 + 1] == 0 && game[i * 3 + 2] == 0;
    EXPECT_TRUE(second_black);
}

TEST_F(generated, OpaquePicturesNeverUseTheColourKey) {
    for (const char* n : opaque_members) {
        const picture& p = pic(n);
        ASSERT_FALSE(p.px.empty()) << n;
        EXPECT_EQ(std::count(p.px.begin(), p.px.end(), 0), 0) << n;
    }
}

TEST_F(generated, KeyedPicturesAreTransparentAroundTheirDrawing) {
    for (const char* n : game_members) {
        if (std::find_if(std::begin(opaque_members), std::end(opaque_members),
                         [&](const char* o) { return std::string(o) == n; }) != std::end(opaque_members))
            continue;
        const picture& p = pic(n);
        ASSERT_FALSE(p.px.empty()) << n;
        size_t keyed = std::count(p.px.begin(), p.px.end(), 0);
        EXPECT_GT(keyed, 0u) << n << " has no transparent pixels";
        EXPECT_LT(keyed, p.px.size()) << n << " is empty";
    }
    // The track shows the scenery above its riding line and is solid below it.
    const picture& t = pic("track.pcx");
    ASSERT_EQ(t.h, 120);
    for (int y = 0; y < 120; ++y) {
        int holes = 0;
        for (int x = 0; x < t.w; ++x)
            holes += t.at(x, y) == 0;
        if (y < 16) {
            EXPECT_EQ(holes, t.w) << "row " << y << " of the track should be transparent";
        } else if (y >= 24) {
            EXPECT_EQ(holes, 0) << "row " << y << " of the track should be solid";
        }
    }
}

// Lowest row holding a drawn (non-key) pixel.
int lowest_row(const picture& p) {
    for (int y = p.h - 1; y >= 0; --y)
        for (int x = 0; x < p.w; ++x)
            if (p.at(x, y) != 0)
                return y;
    return -1;
}

TEST_F(generated, RidersAndObstaclesStandOnTheRidingLine) {
    // Each picture is drawn centred at the given y; its lowest pixels must reach the riding line at
    // about y 380, neither floating above it nor sinking into the road.
    const struct {
        const char* stem;
        int first, last, centre;
    } sets[] = {{"yorv", 1, 6, 280},    {"zalik", 1, 6, 280},   {"wezz", 1, 6, 280},  {"plovex", 1, 6, 260},
                {"vrell", 1, 2, 330},   {"fan", 1, 3, 310},     {"quorbin", 1, 3, 290}, {"quorbin", 4, 5, 350},
                {"trash", 1, 4, 250},   {"trash", 5, 6, 350}};
    for (const auto& s : sets)
        for (int n = s.first; n <= s.last; ++n) {
            std::string name = s.stem + std::to_string(n) + ".pcx";
            const picture& p = pic(name);
            ASSERT_GT(p.h, 0) << name;
            int bottom = s.centre - p.h / 2 + lowest_row(p);
            EXPECT_GE(bottom, 376) << name;
            EXPECT_LE(bottom, 382) << name;
        }
    // The hidden rider is about 40 pixels taller than the one it replaces.
    EXPECT_NEAR(pic("plovex1.pcx").h - pic("yorv1.pcx").h, 40, 4);
}

TEST_F(generated, SpritesAreNotCutOffAtTheirEdges) {
    // A drawing that touches the left, right or top edge of its picture has been cut off there.
    // (The bottom row is where riders and obstacles stand.)
    for (const char* n : game_members) {
        const std::string name = n;
        if (std::find_if(std::begin(opaque_members), std::end(opaque_members),
                         [&](const char* o) { return name == o; }) != std::end(opaque_members) ||
            name == "track.pcx")
            continue;
        const picture& p = pic(name);
        ASSERT_GT(p.h, 0) << name;
        int touching = 0;
        for (int y = 0; y < p.h; ++y)
            touching += (p.at(0, y) != 0) + (p.at(p.w - 1, y) != 0);
        for (int x = 0; x < p.w; ++x)
            touching += p.at(x, 0) != 0;
        EXPECT_EQ(touching, 0) << name;
    }
}

TEST_F(generated, CursorTipIsItsHotSpot) {
    const picture& c = pic("cursor1.pcx");
    ASSERT_GT(c.h, 0);
    const int hx = 4, hy = c.h / 2;
    EXPECT_NE(c.at(hx, hy), 0) << "the hot spot must be on the arrow";
    // The tip is the arrow's leftmost and topmost point (within the outline's width).
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (c.at(x, y) != 0) {
                EXPECT_GE(x, hx - 2) << x << "," << y;
                EXPECT_GE(y, hy - 2) << x << "," << y;
            }
}

double brightness(const picture& p) {
    double sum = 0;
    int n = 0;
    for (uint8_t v : p.px)
        if (v != 0) {
            sum += p.palette[v * 3] + p.palette[v * 3 + 1] + p.palette[v * 3 + 2];
            ++n;
        }
    return n ? sum / (3.0 * n) : 0;
}

TEST_F(generated, ButtonsLightUpUnderTheMouse) {
    for (const char* stem : {"quit", "god", "sorry"}) {
        const picture& normal = pic(std::string(stem) + "1.pcx");
        const picture& lit = pic(std::string(stem) + "2.pcx");
        EXPECT_GT(brightness(lit), brightness(normal) + 25) << stem;
    }
}

// Mean colour distance between columns a and b over the rows that are drawn in both.
double column_distance(const picture& p, int a, int b) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < p.h; ++y) {
        uint8_t u = p.at(a, y), v = p.at(b, y);
        if (u == 0 || v == 0)
            continue;
        for (int c = 0; c < 3; ++c)
            sum += std::abs(p.palette[u * 3 + c] - p.palette[v * 3 + c]);
        ++n;
    }
    return n ? sum / n : 0;
}

TEST_F(generated, SceneryAndTrackTileSeamlessly) {
    for (const char* n : {"wall.pcx", "grate.pcx", "back3.pcx", "track.pcx"}) {
        const picture& p = pic(n);
        ASSERT_EQ(p.w, 640) << n;
        // The seam from column 639 into column 0 must look like any other pair of neighbouring columns.
        std::vector<double> inside;
        for (int x = 0; x + 1 < p.w; ++x)
            inside.push_back(column_distance(p, x, x + 1));
        std::sort(inside.begin(), inside.end());
        double typical = inside[inside.size() * 9 / 10];
        EXPECT_LE(column_distance(p, 639, 0), typical + 4) << n;
        // Transparent rows of the track line up across the seam.
        int mismatched = 0;
        for (int y = 0; y < p.h; ++y)
            mismatched += (p.at(639, y) == 0) != (p.at(0, y) == 0);
        EXPECT_LE(mismatched, 1) << n;
    }
}

// ---- a faithful model of the jump and the collision boxes ----

struct rect {
    int left, top, right, bottom;
};
rect box(int cx, int cy, int w, int h) { return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2}; }
bool overlap(rect a, rect b) {
    return b.left <= a.right && b.right >= a.left && b.top <= a.bottom && b.bottom >= a.top;
}

struct obstacle {
    int y, boxw, boxh;
    int drift = 0;  // pixels per frame it flies left (the pizza)
};

struct rider {
    int jumpstrength, bonus;
};

enum class outcome { passed, hurt, squashed };

// Rides at an obstacle that stands 600 pixels ahead of the rider. The jump key goes down at frame
// `press` (never if negative) and comes up at frame `release` (held to the landing if negative);
// `phase` is framecount before the first frame. Returns what the first contact does.
outcome ride(const rider& r, obstacle o, int rw, int rh, int press, int release, int phase,
             int* peak = nullptr, int* length = nullptr) {
    int scrollx = 0, screenx = 150, altitude = 0, velocity = 0, x = 0, y = 280;
    bool jumping = false, jumped = false;
    int ox = screenx + 600;
    for (int f = 1; f < 600; ++f) {
        const int framecount = phase + f;
        ox -= o.drift;
        const bool held = press >= 0 && f >= press && (release < 0 ? !(jumped && !jumping) : f < release);
        if (held && !jumping) {
            altitude = 0;
            velocity = r.jumpstrength;
            jumping = jumped = true;
            if (length)
                *length = 0;
        }
        int speed = 3;
        if (jumping) {
            altitude += velocity;
            if (framecount % 4 == 0) {
                velocity -= 1;
                if (!held && velocity >= 0)
                    velocity -= 1;
            }
            if (peak)
                *peak = std::max(*peak, altitude);
            if (length)
                ++*length;
            if (altitude <= 0) {
                jumping = false;
                altitude = 0;
            }
            speed += 1;
        }
        if (o.boxw > 0 && overlap(box(ox, o.y, o.boxw, o.boxh), box(x, y, rw, rh)))
            return jumping && velocity <= 2 ? outcome::squashed : outcome::hurt;
        if (speed > 1)
            speed += r.bonus;
        scrollx += speed;
        x = scrollx + screenx;
        y = 280 - altitude;
        if (!jumping && x > ox + 400)
            break;
    }
    return outcome::passed;
}

TEST(JumpModel, MatchesTheKnownJumps) {
    // Jump strength 10 started on a frame that is a multiple of 4: held, 78 frames up to 190;
    // released right after the first frame, 49 frames up to 110.
    obstacle none{0, 0, 0};
    int peak = 0, length = 0;
    ride({10, 0}, none, 1, 1, 1, -1, 3, &peak, &length);
    EXPECT_EQ(peak, 190);
    EXPECT_EQ(length, 78);
    peak = length = 0;
    ride({10, 0}, none, 1, 1, 1, 2, 3, &peak, &length);
    EXPECT_EQ(peak, 110);
    EXPECT_EQ(length, 49);
}

class fairness : public generated {
protected:
    static obstacle obstacle_of(const std::string& kind) {
        const picture& p = pic(kind + "1.pcx");
        if (kind == "vrell")
            return {330, p.w / 2, p.h / 2};
        if (kind == "fan")
            return {310, p.w / 2, p.h};
        if (kind == "quorbin")
            return {290, p.w - 8, p.h};
        if (kind == "trash")
            return {350, p.w - 8, p.h};
        return {270, p.w, p.h, 3};  // papa: a pizza in flight
    }
    static int rider_w() { return pic("zalik1.pcx").w / 2; }
    static int rider_h() { return pic("zalik1.pcx").h / 2; }
};

const rider riders[] = {{9, 1}, {10, 0}, {9, 0}};  // yorv, zalik, wezz

TEST_F(fairness, ARiderOnTheGroundHitsEveryObstacle) {
    ASSERT_GT(rider_w(), 0);
    for (const char* kind : {"vrell", "fan", "quorbin", "trash", "papa"})
        for (const rider& r : riders)
            EXPECT_EQ(ride(r, obstacle_of(kind), rider_w(), rider_h(), -1, -1, 0), outcome::hurt) << kind;
}

TEST_F(fairness, AHeldJumpOfStrengthNineClearsVrellsAndFans) {
    ASSERT_GT(rider_w(), 0);
    for (const char* kind : {"vrell", "fan"})
        for (const rider& r : {rider{9, 1}, rider{9, 0}})
            for (int phase = 0; phase < 4; ++phase) {
                bool cleared = false;
                for (int press = 1; press < 200 && !cleared; ++press)
                    cleared = ride(r, obstacle_of(kind), rider_w(), rider_h(), press, -1, phase) == outcome::passed;
                EXPECT_TRUE(cleared) << kind << " bonus " << r.bonus << " phase " << phase;
            }
}

TEST_F(fairness, QuorbinsTrashAndPizzasCanBeSquashed) {
    ASSERT_GT(rider_w(), 0);
    for (const char* kind : {"quorbin", "trash", "papa"})
        for (const rider& r : riders)
            for (int phase = 0; phase < 4; ++phase) {
                bool squashed = false;
                for (int press = 1; press < 200 && !squashed; ++press)
                    for (int release : {-1, press + 8, press + 16, press + 24})
                        squashed |= ride(r, obstacle_of(kind), rider_w(), rider_h(), press, release, phase) ==
                                    outcome::squashed;
                EXPECT_TRUE(squashed) << kind << " jump " << r.jumpstrength << " phase " << phase;
            }
}

TEST_F(generated, GenerationIsDeterministic) {
    fs::path again = fresh_dir("dorvel-art-again-");
    ASSERT_TRUE(run_artgen(again));
    int files = 0;
    for (const auto& e : fs::directory_iterator(again)) {
        ++files;
        const std::string name = e.path().filename().string();
        ASSERT_TRUE(files_.count(name)) << name;
        EXPECT_EQ(slurp(e.path()), files_[name]) << name;
    }
    EXPECT_EQ(files, static_cast<int>(files_.size()));
    EXPECT_EQ(files, static_cast<int>(std::size(game_members) + std::size(own_palette_members)));
    fs::remove_all(again);
}

} // namespace
