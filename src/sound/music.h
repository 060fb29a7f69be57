// The looping background music: copied out of an archive to a temporary file and played over and over.
#pragma once

// Copies the track to "xjiodixdrjo.---" and starts it (a start-up step).
void startmusic();
// The media player reported the end of playing: play again from the start.
void MediaPlayerNotifyMusic();
// Exit routine of the main window's module: deletes "xjiodixdrjo.---" if it exists.
void deletemusicfile();
