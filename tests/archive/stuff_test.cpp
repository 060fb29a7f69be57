// The archive reader: opening, member lookup, "output.txt" after misses, positioned reads, extraction.
#include <memory>

#include "archive/stuff.h"
#include "support.h"

namespace archivetest {
namespace {

using Reader = ScratchDir;

// Unlike the picture tests' helper, this checks nothing, so each test asserts the result before
// using it.
std::unique_ptr<tStuff> openmembers(const std::vector<writers::member>& members) {
    writebytes("test.stf", writers::stuff(members));
    return tStuff::create("test.stf");
}

// A file that is absent or lacks the magic yields null, not an exception. Exceptions are kept for
// files that have the magic but a damaged header, as in BrokenHeadersThrow.
TEST_F(Reader, FilesThatAreNoArchiveGiveNone) {
    const std::vector<uint8_t> good = writers::stuff({{"a.pcx", bytes("xyz")}});
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases = {
        {"empty file", {}},
        {"shorter than the magic", bytes("Stuff")},
        {"magic differs in case", bytes("stuffs32")},
        {"magic differs in one byte", bytes("Stuffs33")},
    };
    for (Case& c : cases) {
        // Give each wrong magic a valid count and directory, so only the magic rejects it.
        if (c.data.size() == 8)
            c.data.insert(c.data.end(), good.begin() + 8, good.end());
        writebytes("no.stf", c.data);
        EXPECT_EQ(tStuff::create("no.stf"), nullptr) << c.what;
    }
    EXPECT_EQ(tStuff::create("missing.stf"), nullptr);
    // A folder can exist under the wanted name without being readable as a file. It counts as no
    // archive too.
    fs::create_directory("folder.stf");
    EXPECT_EQ(tStuff::create("folder.stf"), nullptr);
    EXPECT_FALSE(fs::exists("output.txt"));
}

// The header takes 12 bytes, 8 of magic and 4 of count, and each directory entry 40. Two entries
// put the first member at 92 and the second, after 10 bytes of data, at 102. Names keep their
// stored case; folding happens during lookup.
TEST_F(Reader, OpensAndKeepsTheDirectoryAsStored) {
    auto archive = openmembers({{"Title.pcx", bytes("0123456789")}, {"hurt1.wav", bytes("abc")}});
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->archivename, "test.stf");
    EXPECT_EQ(archive->entrycount, 2);
    ASSERT_EQ(archive->directory.size(), 2u);
    EXPECT_EQ(tStuff::entryname(archive->directory[0]), "Title.pcx");
    EXPECT_EQ(archive->directory[0].size, 10);
    EXPECT_EQ(archive->directory[0].offset, 12 + 80);
    EXPECT_EQ(archive->directory[1].size, 3);
    EXPECT_EQ(archive->directory[1].offset, 12 + 80 + 10);
    // Opening selects no member. Both fields stay 0 until findfile succeeds.
    EXPECT_EQ(archive->memberoffset, 0);
    EXPECT_EQ(archive->membersize, 0);
}

// All four files carry the right magic, so they are taken for archives and fail on the count or
// the directory.
TEST_F(Reader, BrokenHeadersThrow) {
    std::vector<uint8_t> negative = writers::stuff({{"a", bytes("1")}});
    put32(negative, 8, -1);
    std::vector<uint8_t> truncated = writers::stuff({{"a", bytes("1")}, {"b", bytes("2")}});
    truncated.resize(entryat(1) + 20);  // the second entry is cut short
    // The file ends inside the four-byte count.
    std::vector<uint8_t> nocount = bytes("Stuffs32\x01\x00");
    std::vector<uint8_t> hugecount = writers::stuff({});
    // At 40 bytes an entry this count would need about 80 GiB, while the file ends right after the
    // header. The count must be held against the file size first.
    put32(hugecount, 8, 0x7fffffff);  // must fail before allocating 80 GiB
    for (const auto& data : {negative, truncated, nocount, hugecount}) {
        writebytes("bad.stf", data);
        EXPECT_THROW(tStuff::create("bad.stf"), plat::InOutError);
    }
}

// An empty archive is valid, but its misses differ from others: findfile returns false without
// writing output.txt.
TEST_F(Reader, CountZeroOpensAndNeverWritesOutput) {
    auto archive = openmembers({});
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->entrycount, 0);
    EXPECT_TRUE(archive->directory.empty());
    EXPECT_FALSE(archive->findfile("title.pcx"));
    EXPECT_FALSE(archive->extractfile("title.pcx", "out.bin"));
    EXPECT_FALSE(fs::exists("output.txt"));
    EXPECT_FALSE(fs::exists("out.bin"));
}

TEST_F(Reader, LookupFoldsOnlyAsciiLetters) {
    auto archive = openmembers({{"Title.PCX", bytes("T")},
                                {"\xC4tze.pcx", bytes("L")},  // Latin-1 capital A umlaut
                                {"[x]", bytes("B")},
                                {"@1", bytes("A")}});
    ASSERT_NE(archive, nullptr);
    struct Case {
        std::string wanted;
        bool found;
    };
    // Case is folded for A to Z alone, and the length must match exactly. Folding by flipping bit
    // 5 on any byte would wrongly pair [ with {, @ with ` and the two umlauts. "[X]" is found
    // because only its letter needs folding.
    const Case cases[] = {
        {"Title.PCX", true},
        {"title.pcx", true},
        {"TITLE.PCX", true},
        {"tItLe.PcX", true},
        {"title.pc", false},
        {"title.pcx ", false},
        {"\xC4tze.pcx", true},
        {"\xC4TZE.PCX", true},
        {"\xE4tze.pcx", false},  // the lower-case umlaut is a different byte
        {"{x}", false},          // 0x5B/0x7B differ only in bit 5 but are no letters
        {"`1", false},
        {"[X]", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(archive->findfile(c.wanted), c.found) << c.wanted;
}

// The directory is searched in stored order, so entry 1 wins even for "DUP.PCX", which matches
// entry 2 letter for letter. The sizes 5 and 7 tell the two apart.
TEST_F(Reader, FirstOfDuplicateNamesWins) {
    auto archive = openmembers({{"other", bytes("o")}, {"Dup.pcx", bytes("first")}, {"DUP.PCX", bytes("second!")}});
    ASSERT_NE(archive, nullptr);
    for (const char* name : {"dup.pcx", "DUP.PCX", "Dup.pcx"}) {
        ASSERT_TRUE(archive->findfile(name));
        EXPECT_EQ(archive->memberoffset, archive->directory[1].offset);
        EXPECT_EQ(archive->membersize, 5);
    }
}

TEST_F(Reader, NamesUpToTheFirstZeroAndAtMost32Bytes) {
    // A name of 32 bytes fills its field and leaves no room for a terminating zero, so reading it
    // must stop at the field's end.
    const std::string full(32, 'n');
    std::vector<uint8_t> data = writers::stuff({{full, bytes("F")}, {"ab", bytes("G")}});
    // Padding after the terminator is ignored, whatever it holds.
    data[entryat(1) + 3] = 'z';
    data[entryat(1) + 31] = 'q';
    writebytes("test.stf", data);
    auto archive = tStuff::create("test.stf");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(tStuff::entryname(archive->directory[0]), full);
    EXPECT_TRUE(archive->findfile(full));
    EXPECT_EQ(archive->memberoffset, archive->directory[0].offset);
    EXPECT_TRUE(archive->findfile(std::string(32, 'N')));
    // One letter more and one letter fewer both miss: neither a cut to 32 bytes nor a matching
    // beginning is enough.
    EXPECT_FALSE(archive->findfile(full + "n"));
    EXPECT_FALSE(archive->findfile(std::string(31, 'n')));
    EXPECT_TRUE(archive->findfile("ab"));
    EXPECT_EQ(archive->memberoffset, archive->directory[1].offset);
    // The wanted name equals the first four bytes of the stored field, zero and padding included.
    // It still misses, because the stored name ends before the zero.
    EXPECT_FALSE(archive->findfile(std::string("ab\0z", 4)));
}

TEST_F(Reader, MissesWriteOnlyTheLastLowerCasedName) {
    auto archive = openmembers({{"hit.pcx", bytes("H")}, {"next.wav", bytes("NN")}});
    ASSERT_NE(archive, nullptr);
    // The old text is longer than the names written later, so any part of it left behind would
    // show in the comparison.
    plat::writefile("output.txt", "something much longer that was here before\r\n");

    ASSERT_TRUE(archive->findfile("next.wav"));
    EXPECT_FALSE(archive->findfile("First.PCX"));
    EXPECT_EQ(readtext("output.txt"), "first.pcx\r\n");
    // Lower-casing for output.txt follows the lookup rule: the umlaut byte 0xC4 stays as it is.
    EXPECT_FALSE(archive->findfile("\xC4Second.WAV"));
    EXPECT_EQ(readtext("output.txt"), "\xC4second.wav\r\n");

    // A miss keeps the last found member current.
    EXPECT_EQ(archive->memberoffset, archive->directory[1].offset);
    EXPECT_EQ(archive->membersize, 2);

    // A hit leaves the file alone.
    EXPECT_TRUE(archive->findfile("HIT.PCX"));
    EXPECT_EQ(readtext("output.txt"), "\xC4second.wav\r\n");
}

// A folder in place of output.txt makes the write fail. The miss then surfaces as an exception
// instead of false.
TEST_F(Reader, OutputThatCannotBeWrittenThrows) {
    auto archive = openmembers({{"a", bytes("A")}});
    ASSERT_NE(archive, nullptr);
    fs::create_directory("output.txt");
    EXPECT_THROW(archive->findfile("b"), plat::InOutError);
    EXPECT_TRUE(archive->findfile("a"));  // a hit never touches the file
}

// Positions count from the start of the current member, but reads run through the file itself.
// Only the end of the file stops them, not the end of the member.
TEST_F(Reader, ReadsRunFromTheMemberPosition) {
    auto archive = openmembers({{"one", bytes("abcdef")}, {"two", bytes("GHIJ")}});
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->findfile("one"));
    EXPECT_EQ(archive->tellmember(), 0);
    char buf[8] = {};
    archive->seekmember(2);
    archive->read(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "cde");
    EXPECT_EQ(archive->tellmember(), 5);
    // Reading on past the member's end reads what follows it in the file.
    archive->read(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "fGH");
    EXPECT_EQ(archive->tellmember(), 8);

    // A successful lookup also moves the position to the new member's start, so no seek is needed
    // before reading.
    ASSERT_TRUE(archive->findfile("two"));
    archive->read(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "GHIJ");
    EXPECT_THROW(archive->read(buf, 1), plat::InOutError);  // the file ends here
    // A failed read does not spoil the archive: after a new seek it reads on as usual.
    archive->seekmember(3);
    archive->read(buf, 1);
    EXPECT_EQ(buf[0], 'J');
    archive->seekmember(-1);  // positions are not held to the member either way
    archive->read(buf, 1);
    EXPECT_EQ(buf[0], 'f');
    // The seek itself accepts a position before the start of the file; the error comes with the
    // read.
    archive->seekmember(-1000);
    EXPECT_THROW(archive->read(buf, 1), plat::InOutError);
}

// Opening and lookup succeed with wrong offsets or sizes. Reading throws, and checkmember reports
// the same trouble without being asked for any bytes.
TEST_F(Reader, MembersOutsideTheFileFailAtTheirFirstRead) {
    std::vector<uint8_t> data = writers::stuff({{"far", bytes("abc")}, {"long", bytes("xyz")}});
    put32(data, offsetat(0), 1000000);
    // "long" is the last member, with three bytes up to the end of the file, so a size of 4
    // reaches past it.
    put32(data, sizeat(1), 4);  // one byte more than the file holds
    writebytes("test.stf", data);
    auto archive = tStuff::create("test.stf");
    ASSERT_NE(archive, nullptr);
    char buf[4];
    ASSERT_TRUE(archive->findfile("far"));
    EXPECT_THROW(archive->read(buf, 1), plat::InOutError);
    EXPECT_THROW(archive->checkmember(), plat::InOutError);
    ASSERT_TRUE(archive->findfile("long"));
    EXPECT_THROW(archive->read(buf, 4), plat::InOutError);
    EXPECT_THROW(archive->checkmember(), plat::InOutError);
}

TEST_F(Reader, ExtractCopiesTheWholeMember) {
    // At 70000 bytes the member is larger than 64 KiB, so copying in blocks up to that size takes
    // more than one. The members before and after it would show up in the result if the copy
    // started or ended wrongly.
    std::vector<uint8_t> music(70000);
    for (size_t i = 0; i < music.size(); ++i)
        music[i] = static_cast<uint8_t>(i * 7);
    auto archive = openmembers({{"x", bytes("before")}, {"Mid.mid", music}, {"y", bytes("after")}});
    ASSERT_NE(archive, nullptr);
    // The old file is 30000 bytes longer than the member and must be cut, not just overwritten at
    // its start.
    plat::writefile("track.mid", std::string(100000, '#'));  // longer than the member
    ASSERT_TRUE(archive->extractfile("MID.MID", "track.mid"));
    std::string written = readtext("track.mid");
    EXPECT_EQ(written, std::string(music.begin(), music.end()));
    EXPECT_EQ(archive->membersize, 70000);
}

// The lookup comes before the destination is opened, so a miss neither empties an existing file
// nor creates a new one.
TEST_F(Reader, ExtractOfAMissingMemberLeavesTheDestination) {
    auto archive = openmembers({{"a", bytes("A")}});
    ASSERT_NE(archive, nullptr);
    plat::writefile("old.bin", "old contents");
    EXPECT_FALSE(archive->extractfile("nothere", "old.bin"));
    EXPECT_FALSE(archive->extractfile("nothere", "new.bin"));
    EXPECT_EQ(readtext("old.bin"), "old contents");
    EXPECT_FALSE(fs::exists("new.bin"));
    EXPECT_EQ(readtext("output.txt"), "nothere\r\n");
}

// The member is checked before the destination is touched, which is why "keep" survives both
// failures.
TEST_F(Reader, ExtractOfACorruptMemberThrowsBeforeWriting) {
    std::vector<uint8_t> data = writers::stuff({{"neg", bytes("abc")}, {"past", bytes("xyz")}, {"ok", bytes("k")}});
    put32(data, sizeat(0), -5);
    put32(data, sizeat(1), 0x7fffff00);  // must not allocate 2 GiB
    writebytes("test.stf", data);
    auto archive = tStuff::create("test.stf");
    ASSERT_NE(archive, nullptr);
    plat::writefile("dest.bin", "keep");
    EXPECT_THROW(archive->extractfile("neg", "dest.bin"), plat::InOutError);
    EXPECT_THROW(archive->extractfile("past", "dest.bin"), plat::InOutError);
    EXPECT_EQ(readtext("dest.bin"), "keep");
    // This member is fine but its destination folder does not exist. That throws as well; false is
    // the answer for a name that is not in the archive.
    EXPECT_THROW(archive->extractfile("ok", "no/such/folder/dest.bin"), plat::InOutError);
}

} // namespace
} // namespace archivetest
