// Program entry of Dorvel: the command line and the player's settings file, then the game.
#include <cstdio>
#include <iostream>

#include "shell/dorvelgame.h"
#include "shell/exitcodes.h"
#include "shell/options.h"
#include "shell/replay.h"
#include "shell/settings.h"

int main(int argc, char** argv) {
    const tparsedoptions parsed = parseoptions(argc, argv, std::cout, std::cerr);
    if (!parsed.run)
        return parsed.exitcode;
    const toptions& o = parsed.options;
    // A recording to make or to play is set up first: a file that cannot be played or written ends
    // the program before any window opens.
    if (o.record && !replay::startrecording(*o.record))
        return exitbadrequest;
    if ((o.play || o.timedemo) && !replay::startplayback(o.play ? *o.play : *o.timedemo, o.timedemo.has_value()))
        return exitbadrequest;
    tsettingsstore store(settingspath(), stderr);
    applysettings(withoptions(store.saved(), parsed.options));
    remembersettingsin(&store);
    const int code = dorvelmain();
    remembersettingsin(nullptr);
    return code;
}
