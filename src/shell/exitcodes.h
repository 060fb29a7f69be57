// The program's exit codes: one for each way it can end, as the manual page lists them.
#pragma once

#include "platform/video/window.h"

inline constexpr int exitplayed = 0;       // the player quit
// 1: the display went away, or nothing could be shown on it. The platform ends the process itself
// then, with the code it declares.
inline constexpr int exitdisplaylost = plat::displaylostcode;
inline constexpr int exitbadrequest = 2;   // a bad command line, or a recording that cannot be played or made
inline constexpr int exitoutofstep = 3;    // playback went its own way from the recording
inline constexpr int exitnoarchive = 4;    // "File 'Dorvel.stf' not found."
inline constexpr int exitnodisplay = 5;    // "Could not initialize Direct Draw."
inline constexpr int exitnotsaved = 6;     // the recording could not be written or given its name
