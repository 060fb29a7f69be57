// The looping background music: copied out of an archive to a temporary file and played over and over.
#pragma once

// Copies the track to "xjiodixdrjo.---" and starts it (a start-up step). The synthesizer reads its
// soundfont on a thread of its own, so the music may start a moment after this returns; every other
// call below waits for that first. Where the music cannot play (no audio device, no MIDI support or
// soundfont, a missing or corrupt track, an "Extras.stf" that is no archive) one line goes to stderr
// and the game goes on without music. Should the display go away, the file is removed all the same.
void startmusic();
// The media player reported the end of playing: play again from the start.
void musicnotify();
// Exit routine of the main window's module: closes the music and deletes "xjiodixdrjo.---" if it exists.
void deletemusicfile();
// Whether the track is sounding now (once the synthesizer has loaded).
bool musicplaying();
