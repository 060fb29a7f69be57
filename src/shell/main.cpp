// Program entry of Dorvel: the command line and the player's settings file, then the game.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "platform/core/page.h"
#include "shell/dorvelgame.h"
#include "shell/exitcodes.h"
#include "shell/options.h"
#include "shell/replay.h"
#include "shell/settings.h"

namespace {

// The settings live as long as the game: in the browser that is past the end of main.
std::unique_ptr<tsettingsstore> store;
int exitcode = exitplayed;

} // namespace

int main(int argc, char** argv) {
    const tparsedoptions parsed = parseoptions(argc, argv, std::cout, std::cerr);
    // A program that ends before the game starts ends in the page too: it says so instead of
    // leaving a black canvas that seems to run.
    if (!parsed.run) {
        int code = parsed.exitcode;
        // The help or the version that did not reach its reader (a full disk, a closed pipe or
        // descriptor) is no success: told on stderr, with a code of its own.
        if (code == exitplayed) {
            errno = 0;
            std::cout.flush();
            if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
                std::fprintf(stderr, "dorvel: cannot write to standard output: %s\n",
                             errno != 0 ? std::strerror(errno) : "write error");
                code = exitnooutput;
            }
        }
        plat::pageended(code);
        return code;
    }
    const toptions& o = parsed.options;
    // A recording to make or to play is set up first: a file that cannot be played or written ends
    // the program before any window opens.
    if ((o.record && !replay::startrecording(*o.record)) ||
        ((o.play || o.timedemo) && !replay::startplayback(o.play ? *o.play : *o.timedemo, o.timedemo.has_value()))) {
        plat::pageended(exitbadrequest);
        return exitbadrequest;
    }
    store = std::make_unique<tsettingsstore>(settingspath(), stderr);
    applysettings(withoptions(store->saved(), parsed.options));
    remembersettingsin(store.get());
    dorvelrun([](int code) {
        remembersettingsin(nullptr);
        store.reset();
        exitcode = code;
        // In the browser the page says goodbye; a program in a terminal just ends with the code.
        plat::pageended(code);
    });
    return exitcode;
}
