// Exit routines: registered by modules at start-up, run in reverse order of registration at program end.
#pragma once

namespace plat {

using ExitProc = void (*)();

void addexitproc(ExitProc proc);
// Runs every registered routine once, newest first, and forgets them. Safe to call again.
void runexitprocs();

} // namespace plat
