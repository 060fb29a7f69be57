// The screens: intro, blinking title, rider choice with the hidden code, quit confirmation, the
// ending picture and the level's two, each one frame per call, with the transitions between them.
#include "shell/screens.h"

#include <memory>

#include "archive/stuff.h"
#include "display/blit.h"
#include "display/display.h"
#include "display/palette.h"
#include "platform/core/file.h"
#include "shell/dorvelgame.h"
#include "shell/input.h"
#include "sound/sound.h"
#include "world/level.h"

namespace {

constexpr int32_t introframes = 40;
constexpr int32_t titleholdframes = 20;
constexpr const char* hiddencode = "plovex";

void playeffect(const char* name) {
    if (sounds)
        sounds->playsound(name, 0);
}

// Rider 1's pictures from "Extras.stf". An "Extras.stf" that is no archive, or that turns out broken
// while it is read (a directory or a picture running past the end of the file), is treated as a
// missing one: the rider keeps its own pictures and the game goes on. A picture the archive does not
// hold is left empty.
void loadhiddenpictures() {
    if (!plat::fileexists(archivepath("Extras.stf")))
        return;
    tPlayerImage hidden;
    try {
        std::unique_ptr<tStuff> extras = tStuff::create(archivepath("Extras.stf"));
        if (!extras)
            return;
        for (int n = 1; n <= 6; ++n)
            extras->loadpcx(hidden[n - 1], "plovex" + std::to_string(n) + ".pcx", false);
    } catch (const plat::InOutError&) {
        freesprites(hidden.data(), static_cast<int32_t>(hidden.size()) - 1);
        return;
    }
    tPlayerImage& images = riderinfo[0].images;
    freesprites(images.data(), static_cast<int32_t>(images.size()) - 1);
    images = hidden;
}

void drawfull(TSprite& picture) { drawsprite(backbuffer, 0, 0, picture, false, 0); }

void drawcentred(TSprite& picture, tpoint at) { drawsprite(backbuffer, at.x, at.y, picture, true, 1); }

// A picture centred on `c` is under the mouse when the pointer lies strictly inside its box.
bool undermouse(const TSprite& normal, tpoint c) {
    const int32_t hw = normal.width / 2;
    const int32_t hh = normal.height / 2;
    const tinputfields& in = *windowinput;
    return c.x - hw < in.mousex && in.mousex < c.x + hw && c.y - hh < in.mousey && in.mousey < c.y + hh;
}

// Opens the rider-choice screen from another screen: its first frame is drawn while the display
// is black, then it fades in.
void backtochoice() {
    showpicture("chback.pcx");
    fadeout(savedpalette);
    choice();
    fadein(savedpalette);
    state = choice;
}

// Opens a screen with a new full-screen picture: its first frame is drawn while the display is black.
void openscreen(const char* picture, tstateproc screen) {
    showpicture(picture);
    fadeout(savedpalette);
    screen();
    fadein(savedpalette);
    state = screen;
}

// What comes after a frame of the level: the rider choice (Esc), the crash picture, the next level,
// or the win picture after the last one. False while the level goes on.
bool leavelevel(tlevelend end) {
    switch (end) {
    case tlevelend::goeson: return false;
    case tlevelend::abandoned: openscreen("chback.pcx", choice); return true;
    case tlevelend::crashed: openscreen("crash.pcx", ending); return true;
    case tlevelend::finished:
        if (level.next) {
            level = *level.next;
            state = levelstart;
        } else {
            openscreen("win.pcx", ending);
        }
        return true;
    }
    return false;
}

} // namespace

void intro() {
    if (framecount < introframes) {
        drawfull(background);
        flip();
        return;
    }
    fadeout(palette);
    clearsprite(backbuffer, 0);
    flip();
    freesprites(&background, 0);
    stuff->loadpcx(background, "title.pcx", true);
    savedpalette = palette;
    stuff->loadpcx(altpicture, "title2.pcx", true);
    drawfull(background);
    flip();
    fadein(savedpalette);
    for (int i = 0; i < titleholdframes; ++i) {
        drawfull(background);
        flip();
    }
    framecount = 0;
    state = title;
}

void title() {
    if ((framecount & 8) == 0) {
        drawfull(altpicture);
        setpalette(palette);
    } else {
        drawfull(background);
        setpalette(savedpalette);
    }
    flip();
    tinputfields& in = *windowinput;
    if (in.clicked || in.enterdown) {
        freesprites(&altpicture, 0);
        showpicture("chback.pcx");
        in.clicked = false;
        in.enterdown = false;
        state = enterchoice;
    }
}

void enterchoice() {
    loadassets();
    fadeout(shownpalette);
    choice();
    fadein(savedpalette);
    state = choice;
}

void drawrider(tPlayerInfo rider, tpoint centre) {
    tinputfields& in = *windowinput;
    if (undermouse(rider.images[0], centre)) {
        if (in.clicked) {
            playeffect("BigBoom.wav");
            chosen = rider;
            in.clicked = false;
            level = levels[0];
            state = levelstart;
        }
        drawcentred(rider.images[2], centre);
    } else {
        drawcentred(rider.images[(framecount & 16) == 0 ? 0 : 1], centre);
    }
}

void choice() {
    tinputfields& in = *windowinput;
    drawfull(background);
    drawrider(riderinfo[0], riderpos[1]);
    drawrider(riderinfo[1], riderpos[0]);
    drawrider(riderinfo[2], riderpos[2]);

    if (undermouse(quitbutton[0], buttonpos)) {
        if (in.clicked) {
            playeffect("BigBoom.wav");
            in.clicked = false;
            state = enterquit;
        } else {
            drawcentred(quitbutton[1], buttonpos);
        }
    } else {
        drawcentred(quitbutton[0], buttonpos);
    }

    if (in.escdown) {
        in.escdown = false;
        state = enterquit;
    }

    if (in.typed == hiddencode && !secretmode) {
        secretmode = true;
        playeffect("giggle.wav");
        loadhiddenpictures();
    }

    drawcursor();
    flip();
}

void enterquit() {
    fadeout(savedpalette);
    showpicture("quitback.pcx");
    quitscreen();
    fadein(savedpalette);
    state = quitscreen;
}

void quitscreen() {
    tinputfields& in = *windowinput;
    drawfull(background);
    drawcentred(quitquestion, {320, 50});

    if (undermouse(godbutton[0], buttonpos)) {
        if (in.clicked)
            DorvelWindow->close();
        else
            drawcentred(godbutton[1], buttonpos);
    } else {
        drawcentred(godbutton[0], buttonpos);
    }

    if (undermouse(sorrybutton[0], cancelpos)) {
        if (in.clicked) {
            playeffect("BigBoom.wav");
            in.clicked = false;
            in.escdown = false;
            backtochoice();
            return;
        }
        drawcentred(sorrybutton[1], cancelpos);
    } else {
        drawcentred(sorrybutton[0], cancelpos);
    }

    if (in.escdown)
        DorvelWindow->close();

    drawcursor();
    flip();
}

void ending() {
    if ((framecount & 16) == 0)
        drawfull(background);
    else
        clearsprite(backbuffer, 0);
    drawcursor();
    flip();
    tinputfields& in = *windowinput;
    if (in.clicked || in.enterdown) {
        in.clicked = false;
        in.enterdown = false;
        backtochoice();
    }
}

void levelstart() {
    levelsetup();
    // The first frame is drawn while the palette is black. Should it already leave the level (Esc
    // held through the title), that exit stands: it has faded in its own screen and set the state,
    // and going on with the level would flash the level back over the rider choice.
    if (leavelevel(levelframe()))
        return;
    fadein(savedpalette);
    state = levelrun;
}

void levelrun() { leavelevel(levelframe()); }

void drawcursor() {
    const int32_t mx = windowinput != nullptr ? windowinput->mousex : 0;
    const int32_t my = windowinput != nullptr ? windowinput->mousey : 0;
    // The hot spot is 4 pixels in from the left edge, at half the picture's height.
    drawsprite(backbuffer, mx - 4, my - cursor.height / 2, cursor, false, 1);
}
