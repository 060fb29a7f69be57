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
    return std::uniform_int_distribution<int32_t>(0, n - 1)(engine());
}

} // namespace plat
