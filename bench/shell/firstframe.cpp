// Helper for the start-up benchmark: the game's own start-up in a fresh process, in the folder
// given, under SDL's dummy drivers, or with "window" in the real window on $DISPLAY with SDL's
// default renderer. Writes "f" to stdout when the first picture starts to show (the first palette
// step of the intro's fade-in: frames before it are black) and "i" when start-up has finished with
// the intro picture fully on screen, then ends the program as closing the window would.
//   shell_firstframe <folder> [window]
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "display/palette.h"
#include "platform/app.h"
#include "shell/dorvelgame.h"
#include "shell/screens.h"

namespace {
void signal(char c) {
    if (write(1, &c, 1) != 1)
        std::_Exit(5);
}
} // namespace

int main(int argc, char** argv) {
    const bool window = argc == 3 && std::strcmp(argv[2], "window") == 0;
    if ((argc != 2 && !window) || chdir(argv[1]) != 0)
        return 2;
    if (!window)
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    bool shown = false;
    setpalettewatch([&shown](const tpalette&) {
        if (!shown)
            signal('f');
        shown = true;
    });
    initunits();
    std::unique_ptr<TDorvelWindow> form = openprogram();
    if (!form)
        return 3;
    int code = 4;
    for (int pass = 0; pass < 10; ++pass) {
        if (plat::application().handlepass(*form, false) == plat::LoopPass::ended)
            break;
        if (state == intro) {
            signal('i');
            code = 0;
            break;
        }
    }
    setpalettewatch(nullptr);
    form->close();
    closeprogram(std::move(form));
    return code;
}
