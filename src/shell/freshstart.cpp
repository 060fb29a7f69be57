// Putting the game's globals back as a freshly started process has them, so that one process can run
// the program more than once: the whole-game tests run it again and again in one test binary.
#include <algorithm>

#include "archive/stuff.h"
#include "display/display.h"
#include "display/palette.h"
#include "platform/app.h"
#include "shell/dorvelgame.h"
#include "shell/padcontrol.h"
#include "shell/screens.h"
#include "sound/sound.h"
#include "world/gamedata.h"
#include "world/level.h"
#include "world/objects.h"
#include "world/seams.h"

namespace {

template <size_t n>
void empty(std::array<TSprite, n>& set) {
    set.fill(TSprite{});
}

} // namespace

void resetprogram() {
    // The screens, the tables the hidden code and a level start change, and every picture slot.
    state = startup;
    framecount = 0;
    for (tPlayerInfo& rider : riderinfo)
        empty(rider.images);
    level = tLevelInfo{};
    chosen = tPlayerInfo{};
    secretmode = false;
    savedpalette = tpalette{};
    for (TSprite* s : {&background, &altpicture, &cursor, &quitquestion, &track, &scenery, &damagebar, &progressbar})
        *s = TSprite{};
    empty(quitbutton);
    empty(godbutton);
    empty(sorrybutton);
    empty(vrellimages);
    empty(fanimages);
    empty(papaimages);
    empty(quorbinimages);
    empty(trashimages);

    // The display's records and palettes (the device itself was closed by the exit routines).
    primary = TSprite{};
    backbuffer = TSprite{};
    palette = tpalette{};
    shownpalette = tpalette{};
    fullscreen = false;
    displayopen = false;
    bitsperpixel = 8;
    displaywindow = nullptr;
    hwpalette.reset();

    // What start-up creates, and the level's state.
    stuff.reset();
    sounds.reset();
    soundok = false;
    objects.reset();
    scrollx = 0;
    lastspawn = 0;
    crashed = false;
    finished = false;
    worldio::restoredefaults();

    // Start-up hid the system cursor; a new process starts with it shown.
    plat::showsystemcursor(true);
    // The pad's cursor, what it drives and the buttons it held; the loop's own flags (quit asked,
    // focus, mouse buttons held).
    resetpad();
    plat::application().reset();
}
