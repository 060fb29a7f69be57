// The main window's module: input handlers, the idle handler that runs one frame per pass, the
// start-up state, and the program's entry and end.
#include "shell/dorvelgame.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "archive/stuff.h"
#include "display/blit.h"
#include "display/display.h"
#include "display/palette.h"
#include "platform/audio/audio.h"
#include "platform/core/exitprocs.h"
#include "platform/core/random.h"
#include "platform/input/keyboard.h"
#include "platform/video/video.h"
#include "platform/video/window.h"
#include "shell/exitcodes.h"
#include "shell/keybindings.h"
#include "shell/padcontrol.h"
#include "shell/replay.h"
#include "shell/screens.h"
#include "sound/music.h"
#include "sound/sound.h"
#include "world/gamedata.h"
#include "world/keys.h"
#include "world/objects.h"

tstateproc state = startup;
TDorvelWindow* DorvelWindow = nullptr;
tinputfields* windowinput = nullptr;
tstartmode startmode;

namespace {

constexpr const char* msgnotfound = "File 'Dorvel.stf' not found.";
constexpr const char* msgnodisplay = "Could not initialize Direct Draw.";
constexpr const char* msgerror = "An error has occured.";

constexpr uint16_t keyenter = 13;
constexpr uint16_t keyesc = 27;
constexpr size_t typedlength = 6;
constexpr uint8_t normalcooperation = 0;  // index of the normal cooperative level
constexpr int32_t screenwidth = 640;      // the display mode every frame is drawn in
constexpr int32_t screenheight = 480;

int startupcode = exitplayed;  // why start-up stopped the program, if it did

// Stops the program from start-up: the loop ends, the exit routines run, and the program ends with
// `code`: a start-up that fails is no success. A recorded run in the making or playing ends with it.
void stopprogram(int code) {
    startupcode = code;
    replay::startfailed();
    if (DorvelWindow != nullptr)
        DorvelWindow->close();
}

} // namespace

TDorvelWindow::TDorvelWindow() : plat::Form("Dorvel", screenwidth, screenheight) {
    DorvelWindow = this;
    windowinput = this;
    // The pad works this window's cursor and holds keys for key polling.
    setpadframe(screenwidth, screenheight);
    plat::setheldkeysource(padholds);
}

TDorvelWindow::~TDorvelWindow() {
    if (DorvelWindow == this) {
        DorvelWindow = nullptr;
        windowinput = nullptr;
    }
}

void TDorvelWindow::FormCreate() {
    plat::application().onidle = [this](bool& done) { AppIdle(done); };
}

void TDorvelWindow::FormKeyDown(uint16_t& key, plat::ShiftState) {
    // A recording being played back stops at Esc. Other live input changes nothing: every frame's
    // input fields are put in place from the recording before the frame runs.
    if (replay::playing()) {
        if (key == keyesc)
            replay::stopbyplayer();
        return;
    }
    if (key == keyenter)
        enterdown = true;
    if (key == keyesc)
        escdown = true;
}

void TDorvelWindow::FormKeyUp(uint16_t& key, plat::ShiftState) {
    if (key == keyenter)
        enterdown = false;
    if (key == keyesc)
        escdown = false;
}

void TDorvelWindow::FormKeyPress(char& key) {
    typed += key;
    if (typed.size() > typedlength)
        typed.erase(0, 1);
}

void TDorvelWindow::FormMouseDown(plat::MouseButton, plat::ShiftState, int32_t, int32_t) { clicked = true; }

void TDorvelWindow::FormMouseUp(plat::MouseButton, plat::ShiftState, int32_t, int32_t) { clicked = false; }

void TDorvelWindow::FormMouseMove(plat::ShiftState, int32_t x, int32_t y) {
    padpointer(x, y);
    mousex = x;
    mousey = y;
}

void TDorvelWindow::MediaPlayerNotify() {
    try {
        musicnotify();
    } catch (const std::exception& e) {
        // A failing restart of the music is no reason to stop the game.
        std::fprintf(stderr, "music: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "music: restart failed\n");
    }
}

void TDorvelWindow::padpressed(int32_t pad, plat::PadButton button) { ::padpressed(*this, pad, button); }

void TDorvelWindow::padreleased(int32_t pad, plat::PadButton button) { ::padreleased(*this, pad, button); }

void TDorvelWindow::padunplugged(int32_t pad) { ::padunplugged(*this, pad); }

bool TDorvelWindow::idlework() const { return state != nullptr; }

void TDorvelWindow::AppIdle(bool& done) {
    // On the menus the pad moves the cursor before the frame.
    padframe(*this);
    if (active() && state != nullptr) {
        // A recorded run: the frame's input is taken here, or put in place from the recording.
        replay::framebegin(*this);
        try {
            ++framecount;
            state();
        } catch (...) {
            state = nullptr;
            closedisplay();
            plat::messagebox(msgerror);
        }
        replay::frameend(state == nullptr, plat::application().terminated());
        // The pad rides in a level and works the cursor everywhere else.
        setpadlevel(state == levelrun);
    }
    done = false;
}

void startup() {
    // The main archive; a file that is missing, foreign or unreadable counts as not found.
    try {
        stuff = tStuff::create(archivepath("Dorvel.stf"));
    } catch (...) {
        stuff.reset();
    }
    if (!stuff) {
        state = nullptr;
        plat::messagebox(msgnotfound);
        stopprogram(exitnoarchive);
        return;
    }
    // A seed for the spawns (the clock's, or a recorded run's), and the game's own cursor in place
    // of the system's.
    replay::seedgenerator();
    plat::showsystemcursor(false);
    // The display: 640 × 480, 8 bits, one back buffer, full screen.
    plat::Window* window = DorvelWindow != nullptr ? DorvelWindow->handle() : nullptr;
    if (window == nullptr || !initdisplay(window, screenwidth, screenheight, 8, 1, true)) {
        state = nullptr;
        plat::messagebox(msgnodisplay);
        stopprogram(exitnodisplay);
        return;
    }
    // Sound is optional: a failure only leaves `soundok` false, as does asking for no sound.
    soundok = startmode.sound && initsound(normalcooperation);
    sounds = std::make_unique<tsoundlist>();
    // A black first frame while the rest loads.
    clearsprite(backbuffer, 0);
    flip();
    // The music, and the empty object list of the world.
    if (startmode.music)
        startmusic();
    objects = std::make_unique<tobjlist>();
    // The intro picture, faded in from black.
    stuff->loadpcx(background, "Vexlor.pcx", true);
    drawsprite(backbuffer, 0, 0, background, false, 0);
    flip();
    fadein(palette);
    // Frames count from the intro on.
    framecount = 0;
    state = intro;
}

void applysettings(const tsettings& s) {
    startmode.fullscreen = s.fullscreen;
    // A window the player asked for is made as one: the display set-up keeps it, with no full-screen
    // flash first. The display itself stays the same.
    plat::setwindowedstart(!s.fullscreen);
    startmode.music = s.music;
    startmode.sound = s.sound;
    plat::setvsync(s.vsync);
    plat::setscalemode(s.scale == tscale::pixel     ? plat::ScaleMode::pixel
                       : s.scale == tscale::integer ? plat::ScaleMode::integer
                                                    : plat::ScaleMode::sharp);
    plat::setmusicvolume(s.musicvolume);
    plat::seteffectsvolume(s.soundvolume);
    setarchivefolder(s.data);
    // The keys go where SDL keys become the game's virtual keys: the screens and the world ask for
    // their keys as ever. A binding the game cannot take is told here, once.
    for (const std::string& line : setkeybindings(s.keys))
        std::fprintf(stderr, "dorvel: keys: %s\n", line.c_str());
}

void remembersettingsin(tsettingsstore* store) {
    if (store == nullptr)
        plat::application().ondisplayswitched = nullptr;
    else
        plat::application().ondisplayswitched = [store](bool fullscreen) {
            // Watching a recorded run, Alt+Enter still switches the display, but the player's file is
            // left as it is: the run is somebody's, the settings are the player's.
            if (!replay::playing())
                store->rememberfullscreen(fullscreen);
        };
}

void initdorvelgame() { plat::addexitproc(deletemusicfile); }

void initunits() {
    initdisplaymodule();
    initsoundmodule();
    initinputmodule();
    initdorvelgame();
}

std::unique_ptr<TDorvelWindow> openprogram() {
    // Archives are opened for reading only: the file layer never opens them any other way.
    if (!plat::application().initialize())
        return nullptr;
    auto form = std::make_unique<TDorvelWindow>();
    form->FormCreate();
    return form;
}

void closeprogram(std::unique_ptr<TDorvelWindow> form) {
    // A recorded run ends while its last picture is still on the display.
    replay::finish();
    plat::runexitprocs();
    plat::application().onidle = nullptr;
    form.reset();
    plat::sdlstop();
}

namespace {

// The running program, kept here rather than on a stack: in the browser the loop outlives the call
// that started it.
std::unique_ptr<TDorvelWindow> runningform;
std::function<void(int)> whenfinished;

void endprogram() {
    closeprogram(std::move(runningform));
    const int code = startupcode != exitplayed ? startupcode : replay::exitcode();
    startupcode = exitplayed;
    std::function<void(int)> finished = std::move(whenfinished);
    whenfinished = nullptr;
    if (finished)
        finished(code);
}

} // namespace

void dorvelrun(std::function<void(int)> finished) {
    whenfinished = std::move(finished);
    initunits();
    // The main window lives until the end of the program and is gone before the process exits: no
    // static destructor ever destroys it after exit(), when its display may be gone.
    runningform = openprogram();
    if (!runningform) {
        plat::messagebox(msgnodisplay);
        startupcode = exitnodisplay;
        replay::startfailed();
        endprogram();
        return;
    }
    try {
        plat::application().run(*runningform, endprogram);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        endprogram();
    } catch (...) {
        endprogram();
    }
}

int dorvelmain() {
    int code = exitplayed;
    dorvelrun([&code](int c) { code = c; });
    return code;
}
