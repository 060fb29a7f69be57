// The command line: the options a player can start the game with, parsed with CLI11. The same table
// prints --help, and the manual page is made from that output.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "shell/version.h"  // dorvelversion, generated from the version in the top-level CMakeLists

// How the picture fills the screen: even pixels (the default), a plain nearest-neighbour stretch, or
// whole multiples only, with bars all round.
enum class tscale { sharp, pixel, integer };
// The mode's name as the settings file and the command line write it: "sharp", "pixel", "integer".
const char* scalename(tscale scale);
// The mode a name (in any case) stands for; false for a name of none.
bool parsescale(std::string_view name, tscale& scale);

// What the command line asked for; an option that was not given stays empty.
struct toptions {
    std::optional<bool> fullscreen;  // --fullscreen (true) or --window (false)
    std::optional<bool> vsync;       // --vsync=on|off
    std::optional<bool> music;       // false with --no-music
    std::optional<bool> sound;       // false with --no-sound
    std::optional<int> musicvolume;  // --music-volume=0..100
    std::optional<int> soundvolume;  // --sound-volume=0..100
    std::optional<std::string> data; // --data=DIR
    std::optional<std::string> record;    // --record=FILE
    std::optional<std::string> play;      // --play=FILE
    std::optional<std::string> timedemo;  // --timedemo=FILE
    std::optional<tscale> scale;     // --scale=sharp|pixel|integer
};

struct tparsedoptions {
    bool run = true;   // false: the program ends at once with `exitcode`
    int exitcode = 0;  // 0 after --help or --version, exitbadrequest after an unknown option or a bad value
    toptions options;
};

// Parses argv. --help and --version print to `out`; an unknown option, a stray argument or a bad
// value prints one line saying what is wrong and then the usage to `err`.
tparsedoptions parseoptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
