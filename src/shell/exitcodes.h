// The program's exit codes: one for each way it can end, as the manual page lists them.
#pragma once

inline constexpr int exitplayed = 0;       // the player quit; also after --help and --version
inline constexpr int exitdisplaylost = 1;  // the display went away, or nothing could be shown on it
inline constexpr int exitbadrequest = 2;   // a bad command line, or a recording that cannot be played or made
inline constexpr int exitoutofstep = 3;    // playback went its own way from the recording
inline constexpr int exitnoarchive = 4;    // "File 'Dorvel.stf' not found."
inline constexpr int exitnodisplay = 5;    // "Could not initialize Direct Draw."
inline constexpr int exitnotsaved = 6;     // the recording could not be written or given its name
inline constexpr int exitgamefailed = 7;   // an error stopped the game ("An error has occured."); the reason is on stderr
inline constexpr int exitnooutput = 8;     // --help or --version could not be written (standard output full or closed)
