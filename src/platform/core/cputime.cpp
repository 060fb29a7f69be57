// The CPU time the game has used: the process clock, or in a page the loop's own time.
#include "platform/core/cputime.h"

#include <ctime>

namespace plat {

namespace {

uint64_t loopus = 0;

} // namespace

uint64_t cpuus() {
#ifdef __EMSCRIPTEN__
    return loopus;
#else
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
#endif
}

void addloopus(uint64_t us) { loopus += us; }

} // namespace plat
