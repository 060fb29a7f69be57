// Recorded runs of the whole game on the harness: a run through the three levels plays back with the
// same pictures frame for frame; with other pictures it plays in step on the game's state alone;
// input changed in the file is caught at the next hash whatever the pictures; a playback in wrong
// colours is out of step, up to its last frame; live input does not reach playback but Esc stops it;
// a run recorded with a pad plays back without one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "autopilot.h"
#include "autorun.h"
#include "display/palette.h"
#include "gameassets.h"
#include "harness.h"
#include "platform/core/random.h"
#include "platform/input/gamepad.h"
#include "platform/video/sdlwindow.h"
#include "platform/video/videotesting.h"
#include "shell/dorvelgame.h"
#include "shell/input.h"
#include "shell/options.h"
#include "shell/replay.h"
#include "shell/replayfile.h"
#include "shell/screens.h"
#include "virtualpad.h"
#include "world/level.h"
#include "shell/settings.h"

namespace {

using autorun::tdriver;
using harness::Harness;

std::vector<uint8_t> readfile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void standin(Harness& h, const std::vector<writers::member>& main = harness::mainmembers()) {
    h.writemain(main);
    h.writeextras(harness::extrasmembers());
}

// The stand-in main archive as another build might draw it: the same pictures at the same sizes, but
// the palette every riding and choice screen is shown in (the sixth trash picture's) and the first
// level's scenery in other colours.
std::vector<writers::member> otherart() {
    std::vector<writers::member> members = harness::mainmembers();
    for (writers::member& m : members) {
        if (m.name != "trash6.pcx" && m.name != "wall.pcx")
            continue;
        harness::testpicture p = harness::picture(m.name);
        if (m.name == "trash6.pcx")
            p.seed = static_cast<uint8_t>(p.seed + 100);
        else
            p.colour = static_cast<uint8_t>(p.colour + 100);
        m.data = harness::pcxof(p);
    }
    return members;
}

// Starts recording into the harness's folder with a fixed seed, which the harness leaves alone.
void record(Harness& h, uint64_t seed) {
    standin(h);
    replay::setrecordseed(seed);
    h.keepstartseed();
    ASSERT_TRUE(replay::startrecording(h.dir() + "/run.dvr"));
}

// Ends a recorded program and hands over its file.
std::vector<uint8_t> recorded(Harness& h) {
    h.finish();
    EXPECT_FALSE(std::filesystem::exists(h.dir() + "/run.dvr.part"));
    return readfile(h.dir() + "/run.dvr");
}

// Starts playing `file` back in a fresh program; the generator is scrambled first, so only the
// recording's own seed can bring the same spawns back.
void startplayback(Harness& h, const std::vector<uint8_t>& file,
                   const std::vector<writers::member>& main = harness::mainmembers()) {
    standin(h, main);
    h.writefile("run.dvr", file);
    ASSERT_TRUE(replay::startplayback(h.dir() + "/run.dvr", false));
    plat::randseed(987654321);
    h.keepstartseed();
    h.start();
}

// The recorded hashes that a playback can be asked for: all but one after the last frame, when the
// program has ended.
std::vector<uint64_t> hashesof(const replay::trecording& rec) {
    std::vector<uint64_t> hashes;
    const std::vector<replay::tstep> steps = rec.allframes();
    for (size_t i = 0; i + 1 < steps.size(); ++i)
        if (steps[i].checks)
            hashes.push_back(steps[i].checks->picture);
    return hashes;
}

class ReplayGame : public ::testing::Test {
protected:
    void TearDown() override {
        replay::reset();
        replay::setrecordseed(std::nullopt);
    }
};

// One run through the three levels, recorded once for the tests that play it back.
// The browser's clock in a test: it moves only when an animation frame moves it, and a wait just
// sets it to the time waited for.
class tanimationclock final : public plat::PresentClock {
public:
    uint64_t t = 1'000'000;
    uint64_t now() override { return t; }
    void waituntil(uint64_t until) override { t = std::max(t, until); }
};

struct tthreelevelrun {
    std::vector<uint8_t> file;
    autorun::tthreelevels ran;
};

const tthreelevelrun& threelevelrun() {
    static const tthreelevelrun run = [] {
        tthreelevelrun r;
        Harness h;
        record(h, 20261215);
        r.ran = autorun::threelevels(h, 0);
        r.file = recorded(h);
        replay::reset();
        replay::setrecordseed(std::nullopt);
        return r;
    }();
    return run;
}

TEST_F(ReplayGame, ARunThroughTheThreeLevelsPlaysBackWithTheSamePictures) {
    const autorun::tthreelevels& ran = threelevelrun().ran;
    const std::vector<uint8_t>& file = threelevelrun().file;
    ASSERT_TRUE(ran.won);
    ASSERT_EQ(ran.titles, (std::vector<std::string>{"level1.pcx", "level2.pcx", "level3.pcx"}));
    const replay::trecording rec = replay::trecording::parse(file, dorvelversion);
    EXPECT_EQ(rec.header().seed, 20261215u);
    ASSERT_EQ(rec.frames(), ran.screens.size());
    const std::vector<uint64_t> recordedhashes = hashesof(rec);
    ASSERT_GT(recordedhashes.size(), 30u);

    Harness h;
    startplayback(h, file);
    const autorun::tplayed played = autorun::playtoend(h, static_cast<int32_t>(rec.frames()) + 100);
    EXPECT_TRUE(h.ended());
    EXPECT_EQ(replay::exitcode(), 0);
    EXPECT_EQ(played.frames, static_cast<int32_t>(rec.frames()));
    EXPECT_EQ(played.titles, ran.titles);
    EXPECT_TRUE(played.screens == ran.screens);
    // The hashes taken here, independently of playback's own check, are the recorded ones.
    EXPECT_EQ(played.hashes, recordedhashes);
}

// The browser's loop, paced on a clock of animation frames, plays the same run frame for frame: its
// fades and title flashes queue their frames instead of waiting, and the game goes on when they have
// been shown.
TEST_F(ReplayGame, TheBrowsersLoopPlaysTheRunFrameForFrame) {
    const std::vector<uint8_t>& file = threelevelrun().file;
    const replay::trecording rec = replay::trecording::parse(file, dorvelversion);

    tanimationclock clock;
    plat::setpresentclock(&clock);
    plat::setpacing(true);
    Harness h;
    h.browserloop([&clock] { clock.t += 16'667; }, 8'333);
    startplayback(h, file);
    const autorun::tplayed played = autorun::playtoend(h, static_cast<int32_t>(rec.frames()) + 100);
    plat::setpacing(false);
    plat::setpresentclock(nullptr);
    EXPECT_TRUE(h.ended());
    EXPECT_EQ(replay::exitcode(), 0);
    EXPECT_EQ(played.frames, static_cast<int32_t>(rec.frames()));
    EXPECT_EQ(played.hashes, hashesof(rec));
    // Start-up, the intro, the title, the rider choice and each level's title flashes faded in their
    // own time: the animation frames outnumber the game's frames by those fades' slots.
    EXPECT_GT(h.animationframes(), played.frames + 3 * 8 * 40);
}

// At other rates of animation frames the browser's loop runs two game frames in one (30 a second) or
// none in most (144): the run still plays in step to its end, playback's own check of every recorded
// picture passing, and takes the same time on the clock as at 60 animation frames a second.
TEST_F(ReplayGame, TheBrowsersLoopPlaysTheRunInStepAndInTimeAtOtherRates) {
    const std::vector<uint8_t>& file = threelevelrun().file;
    const replay::trecording rec = replay::trecording::parse(file, dorvelversion);
    std::vector<double> seconds;
    for (const uint64_t period : {16'667u, 33'333u, 6'944u}) {
        SCOPED_TRACE(period);
        tanimationclock clock;
        plat::setpresentclock(&clock);
        plat::setpacing(true);
        {
            Harness h;
            h.browserloop([&clock, period] { clock.t += period; }, period / 2);
            startplayback(h, file);
            for (int32_t i = 0; i < 3 * static_cast<int32_t>(rec.frames()) && !h.ended(); ++i)
                h.pass();
            EXPECT_TRUE(h.ended());
            EXPECT_EQ(replay::exitcode(), 0);
            seconds.push_back(static_cast<double>(h.animationframes()) * static_cast<double>(period) / 1e6);
        }
        plat::setpacing(false);
        plat::setpresentclock(nullptr);
    }
    ASSERT_EQ(seconds.size(), 3u);
    // The game's frames alone are this long; the fades between screens take their own time on top.
    EXPECT_GT(seconds[0], static_cast<double>(rec.frames()) / 60);
    EXPECT_NEAR(seconds[1], seconds[0], 0.005 * seconds[0]);
    EXPECT_NEAR(seconds[2], seconds[0], 0.005 * seconds[0]);
}

// A short run: the pointer wanders over the rider choice, a few letters are typed, rider 1 rides 400
// frames of level 1 with the autopilot, then Esc, Esc, Esc.
struct shortrun {
    std::vector<uint8_t> file;
    std::vector<tstateproc> screens;
};

shortrun makeshortrun() {
    shortrun r;
    Harness h;
    record(h, 4711);
    tdriver d(h);
    h.start();
    EXPECT_TRUE(d.until([] { return state == title; }, 200));
    d.click(10, 10);
    EXPECT_TRUE(d.until([] { return state == choice; }, 20));
    for (int i = 0; i < 150; ++i) {
        h.move(40 + i * 3, 120 + i);
        d.step();
    }
    h.type("plo");
    d.steps(5);
    d.click(autorun::riderat[0].x, autorun::riderat[0].y);
    h.keydown(VK_RIGHT);
    bool up = false;
    for (int i = 0; i < 400; ++i) {
        const bool want = state == levelrun && autopilot::wantjump();
        if (want != up) {
            want ? h.keydown(VK_UP) : h.keyup(VK_UP);
            up = want;
        }
        d.step();
    }
    if (up)
        h.keyup(VK_UP);
    h.keyup(VK_RIGHT);
    d.key(VK_ESCAPE);
    EXPECT_TRUE(d.until([] { return state == choice; }, 20));
    d.key(VK_ESCAPE);
    EXPECT_TRUE(d.until([] { return state == quitscreen; }, 20));
    h.keydown(VK_ESCAPE);
    d.steps(2);
    EXPECT_TRUE(h.ended());
    r.screens = d.screens();
    r.file = recorded(h);
    return r;
}

// Stderr's lines, each with its newline.
std::vector<std::string> linesof(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

struct playresult {
    int32_t frames = 0;
    int code = 0;
    std::string errors;
};

playresult playback(const std::vector<uint8_t>& file, const std::function<void(Harness&, int32_t)>& live = nullptr,
                    const std::vector<writers::member>& main = harness::mainmembers()) {
    playresult p;
    Harness h;
    testing::internal::CaptureStderr();
    startplayback(h, file, main);
    tdriver d(h);
    for (int32_t i = 0; i < 5000 && !h.ended(); ++i) {
        if (live)
            live(h, p.frames);
        if (d.step())
            ++p.frames;
    }
    p.errors = testing::internal::GetCapturedStderr();
    p.code = replay::exitcode();
    return p;
}

TEST_F(ReplayGame, InputChangedInTheFileIsCaughtAtTheNextHashWhateverThePictures) {
    const shortrun run = makeshortrun();
    const replay::trecording rec = replay::trecording::parse(run.file, dorvelversion);
    const std::vector<replay::tstep> steps = rec.allframes();
    ASSERT_EQ(steps.size(), run.screens.size());

    // The original plays back in step.
    const playresult clean = playback(run.file);
    ASSERT_EQ(clean.code, 0) << clean.errors;
    ASSERT_EQ(clean.frames, static_cast<int32_t>(steps.size()));

    // Frames K … K + 10 changed, where K + 10 is a hashed frame: its hash must tell.
    constexpr size_t changefor = 11;
    struct row {
        const char* what;
        tstateproc screen;
        std::function<bool(const replay::tframeinput&)> suits;  // the original input around K
        std::function<void(replay::tframeinput&)> change;
    };
    const std::vector<row> rows = {
        {"the pointer", choice, [](const replay::tframeinput&) { return true; },
         [](replay::tframeinput& in) { in.mousex += 9; }},
        {"typed text", choice, [](const replay::tframeinput& in) { return in.typed != "plovex"; },
         [](replay::tframeinput& in) { in.typed = "plovex"; }},
        {"a riding key", levelrun, [](const replay::tframeinput& in) { return !in.keys[VK_LEFT]; },
         [](replay::tframeinput& in) { in.keys[VK_LEFT] = true; }},
    };
    // Played with the archives it was made with, and with archives drawn otherwise: the game's state
    // tells in both, where the pictures are compared and where they are not.
    const std::string othernote = "/run.dvr: made with other game data: the game's course is checked, its pictures are not\n";
    const std::vector<writers::member> same = harness::mainmembers(), other = otherart();
    std::vector<std::pair<const std::vector<writers::member>*, const row*>> cases;
    for (const auto* art : {&same, &other})
        for (const row& r : rows)
            cases.emplace_back(art, &r);
    for (const auto& [art, rowof] : cases) {
        const row& r = *rowof;
        SCOPED_TRACE(r.what);
        SCOPED_TRACE(art == &same ? "the same pictures" : "other pictures");
        // K: 10 frames before a hash, on this screen from 40 frames before it to the hash.
        size_t k = 0;
        for (size_t f = replay::hashinterval - changefor + 1; f + changefor <= steps.size(); f += replay::hashinterval) {
            bool fits = f > 40;
            for (size_t g = f - 40; g < f + changefor && fits; ++g)
                fits = run.screens[g - 1] == r.screen && r.suits(steps[g - 1].input);
            if (fits) {
                k = f;
                break;
            }
        }
        ASSERT_NE(k, 0u);
        std::vector<replay::tstep> changed = steps;
        for (size_t g = k; g < k + changefor; ++g)
            r.change(changed[g - 1].input);
        const playresult p = playback(replay::encode(rec.header(), changed, rec.last()), nullptr, *art);
        const size_t caught = k + changefor - 1;
        ASSERT_EQ(caught % replay::hashinterval, 0u);
        EXPECT_EQ(p.code, 3);
        EXPECT_EQ(p.frames, static_cast<int32_t>(caught));
        // One line, naming the file and the frame, after the note that only the state is checked.
        const std::string line = "/run.dvr: out of step at frame " + std::to_string(caught) +
                                 ": the game's state differs from the recording\n";
        const std::vector<std::string> lines = linesof(p.errors);
        ASSERT_EQ(lines.size(), art == &same ? 1u : 2u) << p.errors;
        if (art == &other) {
            EXPECT_TRUE(lines.front().ends_with(othernote)) << p.errors;
        }
        EXPECT_EQ(lines.back().rfind("dorvel: ", 0), 0u) << p.errors;
        EXPECT_TRUE(lines.back().ends_with(line)) << p.errors;
    }
}

// Another build draws the pictures with its own Cairo and fonts, so its archives differ: the run plays
// in step on the game's state, and the pictures, which do differ, are not compared.
TEST_F(ReplayGame, ARunPlaysInStepWithArchivesDrawnOtherwise) {
    const shortrun run = makeshortrun();
    const replay::trecording rec = replay::trecording::parse(run.file, dorvelversion);
    Harness h;
    testing::internal::CaptureStderr();
    startplayback(h, run.file, otherart());
    const autorun::tplayed played = autorun::playtoend(h, static_cast<int32_t>(rec.frames()) + 100);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(replay::exitcode(), 0) << errors;
    EXPECT_EQ(played.frames, static_cast<int32_t>(rec.frames()));
    EXPECT_TRUE(played.screens == run.screens);
    EXPECT_EQ(errors, "dorvel: " + h.dir() + "/run.dvr: made with other game data: the game's course is checked, its "
                                             "pictures are not\n");
    // The pictures on the rider choice and in the level differ from the recorded ones: compared, they
    // would have stopped the run.
    const std::vector<uint64_t> recorded = hashesof(rec);
    ASSERT_EQ(played.hashes.size(), recorded.size());
    int32_t differing = 0;
    for (size_t i = 0; i < recorded.size(); ++i) {
        const tstateproc screen = run.screens[(i + 1) * replay::hashinterval - 1];
        if (screen == choice || screen == levelrun) {
            EXPECT_NE(played.hashes[i], recorded[i]) << "frame " << (i + 1) * replay::hashinterval;
            ++differing;
        }
    }
    EXPECT_GE(differing, 5);
}

// The picture check sees colours, not only which palette entries are drawn: a playback in wrong
// colours is out of step with the same archives, at the next hash, or at the last frame when it goes
// wrong after the last hash. The game's state is the same throughout.
TEST_F(ReplayGame, APlaybackInWrongColoursIsOutOfStepUpToItsLastFrame) {
    const shortrun run = makeshortrun();
    const auto frames = static_cast<int32_t>(run.screens.size());
    const auto interval = static_cast<int32_t>(replay::hashinterval);
    // A hashed frame on the rider choice, 20 frames into it: nothing there sets the palette again.
    int32_t hashed = 0;
    for (int32_t f = interval; f <= frames && hashed == 0; f += interval) {
        bool choosing = f > 20;
        for (int32_t g = f - 20; g <= f && choosing; ++g)
            choosing = run.screens[g - 1] == choice;
        if (choosing)
            hashed = f;
    }
    ASSERT_NE(hashed, 0);
    // The last two frames (on the quit screen) come after the last hash.
    ASSERT_LT(frames / interval * interval, frames - 1);
    struct row {
        const char* what;
        int32_t from;  // the frames after this one are shown in wrong colours
        int32_t caught;
        std::string reason;
    };
    const std::vector<row> rows = {
        {"ten frames before a hash", hashed - 10, hashed, "the picture differs from the recording"},
        {"the last frame", frames - 1, frames, "the last picture differs from the recording"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bool swapped = false;
        const playresult p = playback(run.file, [&](Harness&, int32_t f) {
            if (f != r.from || swapped)
                return;
            // Red and blue swapped: the same entries drawn, in other colours.
            tpalette wrong = shownpalette;
            for (plat::PaletteEntry& e : wrong)
                std::swap(e.red, e.blue);
            setpalette(wrong);
            swapped = true;
        });
        EXPECT_TRUE(swapped);
        EXPECT_EQ(p.code, 3);
        EXPECT_EQ(p.frames, r.caught);
        EXPECT_EQ(p.errors.rfind("dorvel: ", 0), 0u) << p.errors;
        EXPECT_TRUE(p.errors.ends_with("/run.dvr: out of step at frame " + std::to_string(r.caught) + ": " + r.reason + "\n"))
            << p.errors;
        EXPECT_EQ(linesof(p.errors).size(), 1u) << p.errors;
    }
}

TEST_F(ReplayGame, LiveInputDoesNotReachPlaybackButEscStopsIt) {
    const shortrun run = makeshortrun();
    const int32_t frames = static_cast<int32_t>(run.screens.size());

    // Clicks on the riders and the quit button, keys held: the run still plays to its end in step.
    const playresult busy = playback(run.file, [](Harness& h, int32_t f) {
        if (f % 37 == 5) {
            h.move(autorun::riderat[f % 3].x, autorun::riderat[f % 3].y);
            h.mousedown();
        }
        if (f % 37 == 6)
            h.mouseup();
        if (f == 200)
            h.keydown(VK_LEFT);
        if (f == 300)
            h.keydown(VK_UP);
        if (f % 50 == 7)
            h.type("x");
    });
    EXPECT_EQ(busy.code, 0) << busy.errors;
    EXPECT_EQ(busy.frames, frames);
    EXPECT_EQ(busy.errors, "");

    // Alt+Enter switches the display while a run plays, but the player's settings file is not written,
    // not even with the words it held: one switch, so that no second one can put them back, and the
    // file is the very one it was.
    const std::filesystem::path ini = std::filesystem::temp_directory_path() /
                                      ("dorvel-playback-" + std::to_string(getpid()) + ".ini");
    std::ofstream(ini) << "# mine\ndisplay = fullscreen\n";
    struct stat before {};
    ASSERT_EQ(stat(ini.c_str(), &before), 0);
    std::FILE* quiet = std::tmpfile();
    tsettingsstore store(ini.string(), quiet);
    remembersettingsin(&store);
    std::vector<bool> fullscreen;  // before Alt+Enter, and ten frames after it
    const playresult switched = playback(run.file, [&fullscreen](Harness& h, int32_t f) {
        if (f == 50 && fullscreen.empty()) {
            fullscreen.push_back(h.window().Handle()->fullscreen);
            h.sdlkey(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
            h.sdlkey(false, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
        }
        if (f == 60 && fullscreen.size() == 1)
            fullscreen.push_back(h.window().Handle()->fullscreen);
    });
    remembersettingsin(nullptr);
    std::fclose(quiet);
    EXPECT_EQ(switched.code, 0) << switched.errors;
    EXPECT_EQ(switched.frames, frames);
    ASSERT_EQ(fullscreen.size(), 2u);
    EXPECT_NE(fullscreen[0], fullscreen[1]);  // the display did switch
    std::ifstream back(ini);
    const std::string text((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "# mine\ndisplay = fullscreen\n");
    struct stat after {};
    ASSERT_EQ(stat(ini.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // a save replaces the file with a new one
    std::filesystem::remove(ini);

    // Esc at frame 100 ends the program there, without an error.
    const playresult stopped = playback(run.file, [](Harness& h, int32_t f) {
        if (f == 100)
            h.keydown(VK_ESCAPE);
    });
    EXPECT_EQ(stopped.code, 0);
    EXPECT_EQ(stopped.frames, 100);
    EXPECT_EQ(stopped.errors, "");
}

TEST_F(ReplayGame, ARunRecordedWithAPadPlaysBackWithoutOne) {
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    std::vector<uint8_t> file;
    std::vector<tstateproc> screens;
    int32_t padframes = 0;
    {
        Harness h;
        record(h, 99);
        tdriver d(h);
        h.start();
        auto pad = std::make_unique<harness::VirtualPad>();
        ASSERT_TRUE(pad->ok()) << SDL_GetError();
        d.steps(1);
        ASSERT_EQ(plat::gamepadcount(), 1);
        ASSERT_TRUE(d.until([] { return state == title; }, 200));
        pad->press(SDL_CONTROLLER_BUTTON_START);  // Enter leaves the title
        d.steps(1);
        pad->release(SDL_CONTROLLER_BUTTON_START);
        ASSERT_TRUE(d.until([] { return state == choice; }, 20));
        // The D-pad takes the cursor to rider 1; A clicks it.
        pad->press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        ASSERT_TRUE(d.until([&] { return h.window().mousey >= 215; }, 200));
        pad->release(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        pad->press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        ASSERT_TRUE(d.until([&] { return h.window().mousex >= 95; }, 200));
        pad->release(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        pad->press(SDL_CONTROLLER_BUTTON_A);
        ASSERT_TRUE(d.until([] { return state == levelrun; }, 20));
        pad->release(SDL_CONTROLLER_BUTTON_A);
        // The level ridden on the pad alone: D-pad right held, A for jumps.
        pad->press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        for (int i = 0; i < 300 && state == levelrun; ++i) {
            if (i % 70 == 10)
                pad->press(SDL_CONTROLLER_BUTTON_A);
            if (i % 70 == 30)
                pad->release(SDL_CONTROLLER_BUTTON_A);
            d.step();
            ++padframes;
        }
        pad->release(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        pad->release(SDL_CONTROLLER_BUTTON_A);
        pad->press(SDL_CONTROLLER_BUTTON_B);  // B leaves the level
        ASSERT_TRUE(d.until([] { return state == choice; }, 20));
        pad->release(SDL_CONTROLLER_BUTTON_B);
        d.steps(10);
        screens = d.screens();
        file = recorded(h);
    }
    ASSERT_GE(padframes, 100);
    // The pad's riding keys are in the file as the game's keys.
    const replay::trecording rec = replay::trecording::parse(file, dorvelversion);
    int32_t rightheld = 0, jumpheld = 0;
    for (const replay::tstep& s : rec.allframes()) {
        rightheld += s.input.keys[VK_RIGHT];
        jumpheld += s.input.keys[VK_CONTROL];
    }
    EXPECT_GE(rightheld, 100);
    EXPECT_GE(jumpheld, 20);

    Harness h;
    startplayback(h, file);
    ASSERT_EQ(plat::gamepadcount(), 0);
    const autorun::tplayed played = autorun::playtoend(h, static_cast<int32_t>(rec.frames()) + 100);
    EXPECT_EQ(replay::exitcode(), 0);
    EXPECT_EQ(played.frames, static_cast<int32_t>(rec.frames()));
    // The recording ends when the window closed; every frame before went as recorded.
    EXPECT_TRUE(std::equal(played.screens.begin(), played.screens.end(), screens.begin(), screens.end()));
}

} // namespace
