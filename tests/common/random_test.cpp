// The random generator draws the same numbers for a seed in every build: recorded runs store only
// the seed, and one recorded on Linux must replay in the browser build (whose C++ library has a
// std::uniform_int_distribution of its own). The expected numbers are those every earlier build drew.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/random.h"

namespace {

struct Draws {
    uint64_t seed;
    int32_t n;
    std::vector<int32_t> expected;
};

TEST(Random, SameNumbersForASeedInEveryBuild) {
    const Draws table[] = {
        {1, 2, {0, 0, 0, 0, 0, 1}},
        {1, 6, {0, 0, 2, 0, 2, 5}},
        {1, 1000, {133, 136, 451, 21, 350, 911}},
        {1, 2147483647, {287497903, 292931879, 968976627, 45149186, 753547961, 1957126504}},
        {987654321, 6, {5, 1, 5, 1, 2, 5}},
    };
    for (const Draws& d : table) {
        plat::randseed(d.seed);
        std::vector<int32_t> drawn;
        for (size_t i = 0; i < d.expected.size(); ++i)
            drawn.push_back(plat::random(d.n));
        EXPECT_EQ(drawn, d.expected) << "seed " << d.seed << ", n " << d.n;
    }
}

TEST(Random, EmptyRangeGivesZeroAndDrawsNothing) {
    plat::randseed(1);
    EXPECT_EQ(plat::random(0), 0);
    EXPECT_EQ(plat::random(-5), 0);
    EXPECT_EQ(plat::random(1), 0);  // a range of one draws, but has one answer
    plat::randseed(1);
    const int32_t first = plat::random(1000);
    plat::randseed(1);
    plat::random(0);
    plat::random(-5);
    EXPECT_EQ(plat::random(1000), first);
}

} // namespace
