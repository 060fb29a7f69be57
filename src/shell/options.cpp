// The command line, parsed with CLI11: one table of options serves parsing, --help and the manual page.
#include "shell/options.h"

#include <CLI/CLI.hpp>
#include <strings.h>

#include <ostream>

#include "shell/exitcodes.h"

namespace {

constexpr const char* summary = "Dorvel - a side-scrolling night ride for one player";
// Part of what app.help() prints, so it follows the usage after a mistyped option too. The exit
// codes 2 and 3 are plain text here, not taken from exitcodes.h: a change there has to be made
// here as well.
constexpr const char* footer =
    "With no options the game starts in full screen with music and sound, using the settings file\n"
    "$XDG_CONFIG_HOME/dorvel/dorvel.ini (~/.config/dorvel/dorvel.ini) where it exists. Options given\n"
    "here win over the settings file for this run and are not saved.\n\n"
    "F12 saves the picture on screen as a PNG in $XDG_PICTURES_DIR/Dorvel (~/Pictures/Dorvel).\n\n"
    "A recording is written to FILE.part and renamed to FILE when the game ends. Playback shows every\n"
    "frame as it was and takes no input but Esc. --timedemo ends with one line: frames, seconds,\n"
    "frames a second and CPU milliseconds a frame. A file that cannot be played (not a recording,\n"
    "truncated, of another version) ends the game with exit code 2 before it starts; playback that\n"
    "goes out of step with the recording stops with exit code 3.";

// Options that take a value are shown as --name=VALUE, the way they are typed.
class tformatter : public CLI::Formatter {
public:
    // CLI11's own version puts a space before the text and, for an option without one, lists type
    // and excluded options. Returning the text alone joins "--vsync" and "=on|off" into
    // "--vsync=on|off" and leaves flags bare.
    std::string make_option_opts(const CLI::Option* opt) const override { return opt->get_option_text(); }
};

// Reads "on" or "off" into a flag.
CLI::Option* addonoff(CLI::App& app, const std::string& name, std::optional<bool>& target, const std::string& help) {
    // The check accepts any case but hands the value on as typed, so the callback compares without
    // case too: "ON" gives true, "Off" false. A repeated option would be an error without
    // TakeLast. `target` is held by reference and must outlive the parse.
    return app
        .add_option_function<std::string>(
            name, [&target](const std::string& v) { target = strcasecmp(v.c_str(), "on") == 0; }, help)
        ->check(CLI::IsMember({"on", "off"}, CLI::ignore_case))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->option_text("=on|off");
}

CLI::Option* addvolume(CLI::App& app, const std::string& name, std::optional<int>& target, const std::string& help) {
    // The callback runs only when the option is given, so `target` stays empty otherwise. Range
    // turns 101 or -1 into a parse error.
    return app.add_option_function<int>(
                  name, [&target](int v) { target = v; }, help)
        ->check(CLI::Range(0, 100))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->option_text("=0..100");
}

CLI::Option* addfile(CLI::App& app, const std::string& name, std::optional<std::string>& target,
                     const std::string& help) {
    // The path is not looked at here: main hands it to the replay session, which reports a file it
    // cannot open.
    return app.add_option_function<std::string>(
                  name, [&target](const std::string& v) { target = v; }, help)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->option_text("=FILE");
}

} // namespace

const char* scalename(tscale scale) {
    switch (scale) {
    case tscale::pixel:
        return "pixel";
    case tscale::integer:
        return "integer";
    case tscale::sharp:
        break;
    }
    // Sharp leaves the switch to end here, so a value outside the enum gets a name too.
    return "sharp";
}

bool parsescale(std::string_view name, tscale& scale) {
    // The view need not end in a zero, so the lengths are compared first and bound the comparison.
    // Without that, "pix" would pass for "pixel" and an empty name for "sharp". `scale` is left
    // alone when nothing matches.
    for (const tscale s : {tscale::sharp, tscale::pixel, tscale::integer})
        if (name.size() == std::string_view(scalename(s)).size() &&
            strncasecmp(name.data(), scalename(s), name.size()) == 0) {
            scale = s;
            return true;
        }
    return false;
}

tparsedoptions parseoptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    tparsedoptions result;
    // The callbacks below write through this reference while app.parse runs.
    toptions& o = result.options;

    CLI::App app{summary, "dorvel"};
    app.formatter(std::make_shared<tformatter>());
    app.get_formatter()->column_width(26);
    // Replaces CLI11's default "-h,--help", so -h is an unknown option.
    app.set_help_flag("--help", "print this help and exit");
    app.set_version_flag("--version", std::string("dorvel ") + dorvelversion, "print the version and exit");
    app.footer(footer);

    auto* window = app.add_flag_callback("--window", [&o] { o.fullscreen = false; }, "start in a window");
    auto* full = app.add_flag_callback("--fullscreen", [&o] { o.fullscreen = true; },
                                       "start in full screen (Alt+Enter switches while playing)");
    // One call bars the pair in either order; giving both is a parse error.
    window->excludes(full);
    addonoff(app, "--vsync", o.vsync, "wait for the display's vertical blank before showing a frame");
    app.add_option_function<std::string>(
           "--scale",
           [&o](const std::string& v) {
               // The check below has passed by now, so its list and the names in scalename must
               // agree: a mode missing from the list is refused, one unknown to parsescale leaves
               // the option empty.
               tscale s{};
               if (parsescale(v, s))
                   o.scale = s;
           },
           "how the picture fills the screen: sharp (even pixels, the default), pixel (a plain "
           "nearest-neighbour stretch) or integer (whole multiples only, with bars all round)")
        ->check(CLI::IsMember({"sharp", "pixel", "integer"}, CLI::ignore_case))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->option_text("=sharp|pixel|integer");
    app.add_flag_callback("--no-music", [&o] { o.music = false; }, "play without the background music");
    app.add_flag_callback("--no-sound", [&o] { o.sound = false; }, "play without sound effects");
    addvolume(app, "--music-volume", o.musicvolume, "loudness of the music in per cent");
    addvolume(app, "--sound-volume", o.soundvolume, "loudness of the sound effects in per cent");
    app.add_option_function<std::string>(
           "--data", [&o](const std::string& v) { o.data = v; },
           "the folder that holds Dorvel.stf and Extras.stf (default: the working directory)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->option_text("=DIR");
    auto* record = addfile(app, "--record", o.record, "record the run, from start-up to quit, into FILE");
    auto* play = addfile(app, "--play", o.play, "play a recorded run back; Esc or closing the window stops it");
    auto* timedemo = addfile(app, "--timedemo", o.timedemo, "play a recorded run unpaced and print the frame rate");
    // With the next line this bars all three pairs. Recording and playback share one session, and
    // starting either resets it.
    record->excludes(play)->excludes(timedemo);
    play->excludes(timedemo);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The exit code stays 0, on which main flushes standard output and checks that the text
        // got out.
        out << app.help();
        result.run = false;
        return result;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << "\n";
        result.run = false;
        // Help and version requests derive from ParseError in CLI11, so their handlers must stand
        // before the general one, or --version would end as a bad request.
        return result;
    } catch (const CLI::ParseError& e) {
        err << "dorvel: " << e.what() << "\n" << app.help();
        // Some callbacks may have run before the error, as with --window --fullscreen, so their
        // values are dropped. This also puts `run` back to true, hence the order.
        result = tparsedoptions{};
        result.run = false;
        result.exitcode = exitbadrequest;
    }
    return result;
}
