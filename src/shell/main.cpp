// Program entry of Dorvel: the command line and the player's settings file, then the game.
#include <cstdio>
#include <iostream>

#include "shell/dorvelgame.h"
#include "shell/options.h"
#include "shell/settings.h"

int main(int argc, char** argv) {
    const tparsedoptions parsed = parseoptions(argc, argv, std::cout, std::cerr);
    if (!parsed.run)
        return parsed.exitcode;
    tsettingsstore store(settingspath(), stderr);
    applysettings(withoptions(store.saved(), parsed.options));
    remembersettingsin(&store);
    const int code = dorvelmain();
    remembersettingsin(nullptr);
    return code;
}
