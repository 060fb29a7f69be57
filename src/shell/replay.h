// Recorded runs while the game runs: --record writes what every frame's state procedure saw, --play
// and --timedemo feed it back frame by frame and check the hashes of the game's state and picture on
// the way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct tinputfields;

namespace replay {

// Before the program runs. Each prints one line on stderr and returns false when it cannot start:
// the caller then ends with exit code 2.
// Recording goes into `path` + ".part", made afresh (an existing file of that name is refused), and
// renamed to `path` when the program ends.
bool startrecording(const std::string& path);
// Reads and checks the whole recording first. A time demo presents unpaced and prints its figures.
bool startplayback(const std::string& path, bool timedemo);

// Tests: the seed a recording starts the game with, instead of one drawn from the clock.
void setrecordseed(std::optional<uint64_t> seed);

// What the game asks.
bool recording();
bool playing();
// Start-up has opened the game's data. The random generator is seeded: from the clock (and recorded),
// or from the recording. A recording's header goes out with the digest of the data; playback learns
// from it whether its pictures can be compared (the same data) or only the game's state.
void startgame();
// Around each call of the state procedure: the input the frame sees is taken (recording) or put in
// place (playback) before it; after it, the frame is written or checked. `stopped`: the game has no
// state left to run; `closing`: the frame closed the program.
void framebegin(tinputfields& fields);
void frameend(bool stopped, bool closing);
// The player pressed Esc or closed the window during playback.
void stopbyplayer();
// The program ends (before the display closes): the recording gets its end record and its name,
// playback checks that it ran to the end, a time demo prints its line. The session is over.
void finish();
// The game could not start (no archive, no display): the session ends without a word of its own, and
// a recording's file goes.
void startfailed();
// 0; exitoutofstep when playback went out of step with the recording; exitnotsaved when the recording
// could not be written or given its name.
int exitcode();
// Back to no session (tests).
void reset();

// The hash of the frame on screen in its palette, as recordings hold it.
uint64_t picturehash();
// The hash of the game's own state after a frame, as recordings hold it: what runs and where every
// object is, nothing taken from the pictures' colours. The same on every build of the game.
uint64_t statehash();
// The digest of the game's data that the pictures come from: both archives' bytes, as they are now.
uint64_t datadigest();

} // namespace replay
