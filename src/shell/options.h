// The command line: the options a player can start the game with, parsed with CLI11. The same table
// prints --help, and the manual page is made from that output.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

inline constexpr const char* dorvelversion = "1.0";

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
};

struct tparsedoptions {
    bool run = true;   // false: the program ends at once with `exitcode`
    int exitcode = 0;  // 0 after --help or --version, 2 after an unknown option or a bad value
    toptions options;
};

// Parses argv. --help and --version print to `out`; an unknown option, a stray argument or a bad
// value prints one line saying what is wrong and then the usage to `err`.
tparsedoptions parseoptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
