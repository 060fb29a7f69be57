// The game's random draws: the same in every build, so that a recorded run brings its spawns back in
// the browser as on Linux, and the same as the draws of the builds that recorded the runs kept so far.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/core/random.h"

namespace {

// The sequences a seed gives, as every build must draw them (these came from the Linux build that
// recorded the shipped run, and the browser's build must repeat them).
TEST(Random, ASeedGivesTheSameDrawsInEveryBuild) {
    struct Case {
        uint64_t seed;
        int32_t n;
        std::vector<int32_t> draws;
    };
    const Case cases[] = {
        {1, 4, {0, 0, 1, 0, 1, 3, 1, 0}},
        {20261215, 100, {86, 83, 63, 75, 56, 3, 65, 58}},
        {987654321, 3, {2, 0, 2, 0, 1, 2, 1, 1}},
        {42, 2'000'000'000,
         {1510311065, 1278062787, 1504290401, 272545367, 1806537932, 188136623, 1149140608, 745775398}},
    };
    for (const Case& c : cases) {
        plat::randseed(c.seed);
        std::vector<int32_t> got;
        for (int i = 0; i < 8; ++i)
            got.push_back(plat::random(c.n));
        EXPECT_EQ(got, c.draws) << "seed " << c.seed << ", n " << c.n;
    }
}

#if defined(__GLIBCXX__)
// Linux builds drew with libstdc++'s uniform distribution until now: every range gives what it gave.
TEST(Random, DrawsAreThoseOfTheLinuxBuildsBefore) {
    for (const int32_t n : {1, 2, 3, 4, 7, 100, 250, 65536, 1'000'003, 2'147'483'647}) {
        plat::randseed(static_cast<uint64_t>(n) * 7919);
        std::mt19937_64 engine(static_cast<uint64_t>(n) * 7919);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(plat::random(n), std::uniform_int_distribution<int32_t>(0, n - 1)(engine)) << "n " << n;
    }
}
#endif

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
