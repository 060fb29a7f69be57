// A level run that opens the shell's screens itself.
#include "shell/screens.h"
#include "world/level.h"
