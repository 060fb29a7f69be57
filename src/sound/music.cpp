// The looping background music: copied out of an archive to a temporary file and played over and over.
#include "sound/music.h"

#include <cstdio>
#include <string>

#include "archive/stuff.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/midi.h"

namespace {

constexpr const char* musicfile = "xjiodixdrjo.---";
constexpr const char* extrasarchive = "Extras.stf";
constexpr const char* extrastrack = "glimmet.mid";
constexpr const char* maintrack = "mid.mid";

bool toldrefusal = false;

plat::MediaPlayer& mediaplayer() {
    static plat::MediaPlayer player(plat::postmedianotify);
    return player;
}

// Music is a nicety: whatever keeps it from playing is told in one line and the game goes on.
void nomusic(const std::string& why) { std::fprintf(stderr, "Dorvel: playing without music: %s\n", why.c_str()); }

} // namespace

void startmusic() {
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
    std::string error;
    if (!mediaplayer().open(musicfile, error)) {
        nomusic(error);
        return;
    }
    if (!mediaplayer().play())
        nomusic(mediaplayer().error());
}

void MediaPlayerNotifyMusic() {
    // A track that ended at once is not started again; say so the first time.
    if (!mediaplayer().play() && !mediaplayer().error().empty() && !toldrefusal) {
        nomusic(mediaplayer().error());
        toldrefusal = true;
    }
}

void deletemusicfile() {
    mediaplayer().close();  // let go of the file before it is deleted
    if (plat::fileexists(musicfile))
        plat::deletefile(musicfile);
}

bool musicplaying() { return mediaplayer().isplaying(); }
