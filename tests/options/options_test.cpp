// The command line: what each option sets, and what --help, --version and mistakes print and return.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell/options.h"

namespace {

// Hands argument lists straight to parseoptions, without starting the game, and checks the run
// flag, the exit code, the fields set and the text on both output streams. Every test goes through
// parse, which returns its results by value, so nothing carries over from one call to the next.
// Accepted and refused command lines stand in tables, and a loop puts the same checks to each row.
// A command line ends in one of three ways here: the game may run, or it stops with 0 after text
// on standard output, or it stops with 2 after text on standard error.
struct run {
    tparsedoptions parsed;
    std::string out, err;
};

// Takes the arguments by value because the program name goes in front of them, as argv[0]. The
// pointers in argv point into these strings, so args must not change once they are collected.
run parse(std::vector<std::string> args) {
    args.insert(args.begin(), "dorvel");
    std::vector<const char*> argv;
    // By reference, since c_str() of a loop copy would dangle after its turn.
    for (const auto& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    // The two strings start empty and are filled below, when parseoptions has written to the
    // streams.
    run r{parseoptions(static_cast<int>(argv.size()), argv.data(), out, err), "", ""};
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(Options, NoArgumentsRunTheGameWithNothingSet) {
    const run r = parse({});
    EXPECT_TRUE(r.parsed.run);
    const toptions& o = r.parsed.options;
    // The fields are tested for holding a value, not for the value itself: a field set to false or
    // 0 would fail here too.
    EXPECT_FALSE(o.fullscreen || o.vsync || o.music || o.sound || o.musicvolume || o.soundvolume || o.data || o.scale || o.record ||
                 o.play || o.timedemo);
    EXPECT_EQ(r.out + r.err, "");
}

TEST(Options, EachOptionSetsItsOwnField) {
    struct row {
        std::vector<std::string> args;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*check)(const toptions&);
    };
    // Values come both after an equals sign and as the next argument. An option given twice takes
    // the last value: --vsync=on, then --vsync=off, leaves false.
    const std::vector<row> rows = {
        {{"--window"}, [](const toptions& o) { EXPECT_EQ(o.fullscreen, false); }},
        {{"--fullscreen"}, [](const toptions& o) { EXPECT_EQ(o.fullscreen, true); }},
        {{"--vsync=off"}, [](const toptions& o) { EXPECT_EQ(o.vsync, false); }},
        {{"--vsync", "on"}, [](const toptions& o) { EXPECT_EQ(o.vsync, true); }},
        {{"--vsync=on", "--vsync=off"}, [](const toptions& o) { EXPECT_EQ(o.vsync, false); }},
        {{"--no-music"}, [](const toptions& o) { EXPECT_EQ(o.music, false); EXPECT_FALSE(o.sound); }},
        {{"--no-sound"}, [](const toptions& o) { EXPECT_EQ(o.sound, false); EXPECT_FALSE(o.music); }},
        {{"--music-volume=0"}, [](const toptions& o) { EXPECT_EQ(o.musicvolume, 0); }},
        {{"--sound-volume=100"}, [](const toptions& o) { EXPECT_EQ(o.soundvolume, 100); }},
        {{"--music-volume=35", "--sound-volume=7"},
         [](const toptions& o) { EXPECT_EQ(o.musicvolume, 35); EXPECT_EQ(o.soundvolume, 7); }},
        {{"--data=/srv/games/dorvel"}, [](const toptions& o) { EXPECT_EQ(o.data, "/srv/games/dorvel"); }},
        {{"--data", "my data"}, [](const toptions& o) { EXPECT_EQ(o.data, "my data"); }},
        {{"--record=run.dvr"}, [](const toptions& o) { EXPECT_EQ(o.record, "run.dvr"); EXPECT_FALSE(o.play || o.timedemo); }},
        {{"--play", "my run.dvr"}, [](const toptions& o) { EXPECT_EQ(o.play, "my run.dvr"); EXPECT_FALSE(o.record || o.timedemo); }},
        {{"--timedemo=/tmp/a.dvr"}, [](const toptions& o) { EXPECT_EQ(o.timedemo, "/tmp/a.dvr"); EXPECT_FALSE(o.record || o.play); }},
        {{"--scale=integer"}, [](const toptions& o) { EXPECT_EQ(o.scale, tscale::integer); }},
        {{"--scale", "pixel"}, [](const toptions& o) { EXPECT_EQ(o.scale, tscale::pixel); }},
        {{"--scale=pixel", "--scale=sharp"}, [](const toptions& o) { EXPECT_EQ(o.scale, tscale::sharp); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args.front());
        const run res = parse(r.args);
        // An assertion, because the fields mean nothing if the line was refused; it ends the whole
        // test at that row.
        ASSERT_TRUE(res.parsed.run) << res.err;
        EXPECT_EQ(res.err, "");
        r.check(res.parsed.options);
    }
}

TEST(Options, HelpAndVersionPrintToStandardOutputAndEndWithZero) {
    const run help = parse({"--help"});
    EXPECT_FALSE(help.parsed.run);
    EXPECT_EQ(help.parsed.exitcode, 0);
    EXPECT_EQ(help.err, "");
    for (const char* name : {"Usage: dorvel", "--window", "--fullscreen", "--vsync=on|off", "--no-music",
                             "--no-sound", "--music-volume=0..100", "--sound-volume=0..100", "--data=DIR",
                             "--record=FILE", "--play=FILE", "--timedemo=FILE", "F12", "--scale=sharp|pixel|integer"})
        EXPECT_NE(help.out.find(name), std::string::npos) << name;

    // --help wins over the other options on the line: nothing starts.
    const run early = parse({"--window", "--help", "--vsync=off"});
    EXPECT_FALSE(early.parsed.run);
    EXPECT_EQ(early.parsed.exitcode, 0);

    const run version = parse({"--version"});
    EXPECT_FALSE(version.parsed.run);
    EXPECT_EQ(version.parsed.exitcode, 0);
    // The whole output is compared, so anything printed beside the one version line fails.
    EXPECT_EQ(version.out, std::string("dorvel ") + dorvelversion + "\n");
}

// One rule for the case of values, here as in the settings file: any case is taken.
TEST(Options, ValuesAreTakenInAnyCase) {
    const run r = parse({"--vsync=OFF", "--scale=Integer"});
    ASSERT_TRUE(r.parsed.run) << r.err;
    EXPECT_EQ(r.parsed.options.vsync, false);
    EXPECT_EQ(r.parsed.options.scale, tscale::integer);
    EXPECT_EQ(parse({"--vsync=On"}).parsed.options.vsync, true);
    EXPECT_EQ(parse({"--scale=PIXEL"}).parsed.options.scale, tscale::pixel);
}

TEST(Options, MistakesPrintWhatIsWrongAndTheUsageOnStandardErrorAndEndWithTwo) {
    // The volumes 101 and -1 lie just outside 0..100. Repeating one option is allowed, but two
    // that contradict each other, such as --window with --fullscreen, or any two of --record,
    // --play and --timedemo, are a mistake.
    const std::vector<std::vector<std::string>> rows = {
        {"--bogus"},
        {"-w"},
        {"stray"},
        {"--vsync=maybe"},
        {"--vsync"},
        {"--music-volume=101"},
        {"--music-volume=-1"},
        {"--sound-volume=loud"},
        {"--sound-volume=50.5"},
        {"--music-volume="},
        {"--data"},
        {"--window", "--fullscreen"},
        {"--no-music=maybe"},
        {"--record"},
        {"--record=a.dvr", "--play=b.dvr"},
        {"--play=a.dvr", "--timedemo=a.dvr"},
        {"--timedemo=a.dvr", "--record=b.dvr"},
        {"--scale=huge"},
        {"--scale"},
    };
    for (const auto& args : rows) {
        SCOPED_TRACE(args.front());
        const run r = parse(args);
        EXPECT_FALSE(r.parsed.run);
        EXPECT_EQ(r.parsed.exitcode, 2);
        EXPECT_EQ(r.out, "");
        // Searching backwards from position 0 can only match at the very start, so this checks the
        // prefix.
        EXPECT_EQ(r.err.rfind("dorvel: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Usage: dorvel"), std::string::npos) << r.err;
    }
}

} // namespace
