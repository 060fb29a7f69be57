// The looping background music: copied out of an archive to a temporary file and played over and over.
#include "sound/music.h"

#include <cstdio>
#include <memory>
#include <string>

#include "archive/stuff.h"
#include "platform/audio/midi.h"
#include "platform/core/file.h"
#include "platform/core/task.h"
#include "platform/events.h"
#include "platform/video/window.h"

namespace {

constexpr const char* musicfile = "xjiodixdrjo.---";
constexpr const char* extrasarchive = "Extras.stf";
constexpr const char* extrastrack = "glimmet.mid";
constexpr const char* maintrack = "mid.mid";

bool toldrefusal = false;

// The player is never destroyed by a static destructor: it holds the audio device, and the exit
// routine closes it before the program ends. Whatever exit() finds still open it leaves to the OS.
plat::MediaPlayer& mediaplayer() {
    static plat::MediaPlayer& player = *new plat::MediaPlayer(plat::postmedianotify);
    return player;
}

// The synthesizer loading its soundfont off the window thread, so that the first picture need not
// wait for it; the music starts when it is done.
std::unique_ptr<plat::Task>& loading() {
    static std::unique_ptr<plat::Task>& pending = *new std::unique_ptr<plat::Task>;
    return pending;
}

// Music is a nicety: whatever keeps it from playing is told in one line and the game goes on.
void nomusic(const std::string& why) { std::fprintf(stderr, "Dorvel: playing without music: %s\n", why.c_str()); }

// Waits for a load in progress, so that the window thread has the player to itself again.
void settle() {
    if (!loading())
        return;
    loading().reset();  // waits for the load
    if (!mediaplayer().isopen())
        mediaplayer().close();  // a failed load gives the device back
}

// When the display goes away the program ends at once, without its exit routines: the file goes
// here. Removing a name is safe even while the synthesizer still reads the file.
void removemusicfile() { std::remove(musicfile); }

} // namespace

void startmusic() {
    settle();
    toldrefusal = false;
    try {
        if (plat::fileexists(archivepath(extrasarchive))) {
            std::unique_ptr<tStuff> extras = tStuff::create(archivepath(extrasarchive));
            if (!extras) {
                nomusic(std::string(extrasarchive) + " is not an archive");
                return;
            }
            extras->extractfile(extrastrack, musicfile);
        } else if (stuff) {
            stuff->extractfile(maintrack, musicfile);
        }
    } catch (const plat::InOutError& e) {
        nomusic(e.what());
        return;
    }
    plat::ondisplaylost(removemusicfile);
    std::string error;
    if (!mediaplayer().prepare(musicfile, error)) {
        nomusic(error);
        return;
    }
    loading() = std::make_unique<plat::Task>([] {
        std::string why;
        if (!mediaplayer().load(why))
            nomusic(why);
        else if (!mediaplayer().play())
            nomusic(mediaplayer().error());
    });
}

void musicnotify() {
    settle();
    // A track that ended at once is not started again; say so the first time.
    if (!mediaplayer().play() && !mediaplayer().error().empty() && !toldrefusal) {
        nomusic(mediaplayer().error());
        toldrefusal = true;
    }
}

void deletemusicfile() {
    settle();
    mediaplayer().close();  // let go of the file before it is deleted
    if (plat::fileexists(musicfile))
        plat::deletefile(musicfile);
}

bool musicplaying() {
    settle();
    return mediaplayer().isplaying();
}
