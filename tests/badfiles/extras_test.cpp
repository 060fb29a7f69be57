// An "Extras.stf" that is broken inside, met when the hidden code is typed on the rider choice: the
// code works as it does without the file (the mode switches on, the giggle plays) and the first rider
// keeps its own pictures; the game goes on without an error.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "badfiles.h"
#include "gameassets.h"
#include "harness.h"
#include "shell/screens.h"
#include "sound/sound.h"
#include "world/gamedata.h"

namespace {

constexpr size_t countfield = 8;  // the entry count, after the eight-byte magic

size_t indexof(const std::vector<writers::member>& members, const std::string& name) {
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].name == name)
            return i;
    throw std::out_of_range(name);
}

struct brokenextras {
    const char* name;
    std::vector<uint8_t> (*make)();
    friend void PrintTo(const brokenextras& c, std::ostream* os) { *os << c.name; }
};

const brokenextras cases[] = {
    {"DirectoryRunsPastTheFile",
     [] {
         std::vector<uint8_t> a = writers::stuff(badfiles::extrasmembers());
         badfiles::put32(a, countfield, 100000);
         return a;
     }},
    {"NegativeEntryCount",
     [] {
         std::vector<uint8_t> a = writers::stuff(badfiles::extrasmembers());
         badfiles::put32(a, countfield, 0xFFFFFFFFu);
         return a;
     }},
    {"HiddenPictureRunsPastTheFile",
     [] {
         const std::vector<writers::member> members = badfiles::extrasmembers();
         return badfiles::withsize(members, indexof(members, "plovex4.pcx"), 0x7FFFFFF0u);
     }},
    {"NothingButTheMagic", [] { return std::vector<uint8_t>{'S', 't', 'u', 'f', 'f', 's', '3', '2'}; }},
};

class BrokenExtras : public ::testing::TestWithParam<brokenextras> {};

TEST_P(BrokenExtras, HiddenCodeWorksAndTheRiderKeepsItsPictures) {
    harness::Harness h;
    h.writemain(badfiles::mainmembers());
    h.writefile("Extras.stf", GetParam().make());
    h.tochoice();
    ASSERT_TRUE(soundok) << "the dummy audio driver did not open";
    std::vector<const void*> before;
    for (const TSprite& s : riderinfo[0].images)
        before.push_back(s.surface.get());
    ASSERT_NE(before[0], nullptr);

    h.type("plovex");
    h.runframes(3);
    EXPECT_TRUE(h.messages().empty()) << h.messages().front();
    EXPECT_EQ(state, choice);
    EXPECT_TRUE(secretmode);
    EXPECT_NE(sounds->find("giggle.wav"), nullptr) << "the giggle did not play";
    for (size_t n = 0; n < before.size(); ++n)
        EXPECT_EQ(riderinfo[0].images[n].surface.get(), before[n]) << "picture " << n + 1;
    EXPECT_EQ(h.runframes(20), 20) << "the game must go on";
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenExtras, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<brokenextras>& i) { return std::string(i.param.name); });

} // namespace
