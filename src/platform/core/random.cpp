// Random generator on a 64-bit Mersenne twister, reduced to a range the same way by every C++ library.
#include "platform/core/random.h"

#include <chrono>
#include <random>

namespace plat {
namespace {
std::mt19937_64& engine() {
    static std::mt19937_64 e(1);
    return e;
}
} // namespace

uint64_t clockseed() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

void randomize() { engine().seed(clockseed()); }

void randseed(uint64_t seed) { engine().seed(seed); }

int32_t random(int32_t n) {
    if (n <= 0)
        return 0;
    // A recorded run replays only if every build draws the same numbers from the same seed, and
    // std::uniform_int_distribution is each C++ library's own (the browser build's libc++ differs
    // from libstdc++). This is the reduction libstdc++'s takes from a 64-bit engine, written out:
    // Lemire's multiply-and-shift, redrawing the few values that would bias it. Recordings made
    // before keep replaying.
    const uint64_t range = static_cast<uint64_t>(n);
    unsigned __int128 product = static_cast<unsigned __int128>(engine()()) * range;
    auto low = static_cast<uint64_t>(product);
    if (low < range) {
        const uint64_t threshold = (0 - range) % range;
        while (low < threshold) {
            product = static_cast<unsigned __int128>(engine()()) * range;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<int32_t>(product >> 64);
}

} // namespace plat
