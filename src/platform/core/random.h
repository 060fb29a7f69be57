// The run-time random generator: seeded from the clock at start-up, or by a test for repeatable runs.
#pragma once

#include <cstdint>

namespace plat {

void randomize();                 // seed from the clock
uint64_t clockseed();             // the seed randomize() would draw now
void randseed(uint64_t seed);     // fixed seed
int32_t random(int32_t n);        // uniform integer in [0, n); 0 when n <= 0; the same
                                  // numbers for a seed in every build (recorded runs rely on it)
uint64_t randomdraws();           // 64-bit numbers drawn since the generator was last seeded

} // namespace plat
