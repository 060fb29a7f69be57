// The shell's screens, which drive the world.
#include "world/level.h"
