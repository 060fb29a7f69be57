// Random generator on a 64-bit Mersenne twister.
#include "platform/core/random.h"

#include <chrono>
#include <random>

namespace plat {
namespace {
std::mt19937_64& engine() {
    static std::mt19937_64 e(1);
    return e;
}

uint64_t draws = 0;

uint64_t draw() {
    ++draws;
    return engine()();
}
} // namespace

uint64_t clockseed() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

void randomize() { randseed(clockseed()); }

void randseed(uint64_t seed) {
    engine().seed(seed);
    draws = 0;
}

uint64_t randomdraws() { return draws; }

// The draw is scaled to [0, n) here rather than by std::uniform_int_distribution, whose way of
// scaling is each standard library's own: a recorded run must bring the same spawns back in every
// build, the browser's (libc++) as well as Linux's. This is Lemire's nearly divisionless method on
// the 64-bit draw, the way libstdc++ scales it, so the runs recorded by earlier builds stay in step.
int32_t random(int32_t n) {
    if (n <= 0)
        return 0;
    __extension__ using u128 = unsigned __int128;
    const auto range = static_cast<uint64_t>(n);
    u128 product = static_cast<u128>(draw()) * range;
    auto low = static_cast<uint64_t>(product);
    if (low < range) {
        const uint64_t threshold = (0 - range) % range;
        while (low < threshold) {
            product = static_cast<u128>(draw()) * range;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<int32_t>(product >> 64);
}

} // namespace plat
