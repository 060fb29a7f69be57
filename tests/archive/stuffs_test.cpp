// The `stuffs` tool's commands, run in-process: output, files written and exit codes.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <sstream>

#include "archive/stuff.h"
#include "commands.h"
#include "support.h"

namespace archivetest {
namespace {

// Drives the command-line tool inside the test process and checks its exit code, both text streams
// and the files left on disk. Tests build their inputs in the fresh directory that the fixture
// makes current, either through the tool's own pack command or with the archive writers, then pass
// an argument list to the runner below, which returns everything the tool reported. The exit codes
// form a contract: 0 for success, 1 for a command that failed or found problems, 2 for wrong
// arguments. Failures are also expected to leave existing files untouched.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome stuffsrun(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = stuffs::run(args, out, err);
    return {code, out.str(), err.str()};
}

// Counts newline characters, so a message without its final newline counts as 0. Comparing with 1
// therefore demands exactly one finished line.
size_t lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

using Tool = ScratchDir;

TEST_F(Tool, PackThenListInArgumentOrder) {
    fs::create_directory("in");
    plat::writefile("in/Title.pcx", "0123456789");
    plat::writefile("b.wav", "abc");
    plat::writefile("in/empty", "");
    const Outcome packed = stuffsrun({"pack", "out.stf", "in/Title.pcx", "b.wav", "in/empty"});
    ASSERT_EQ(packed.code, 0) << packed.err;
    EXPECT_EQ(packed.err, "");

    const Outcome listed = stuffsrun({"list", "out.stf"});
    EXPECT_EQ(listed.code, 0);
    // The columns are name, size and offset. Data starts after the 12-byte header and three
    // 40-byte entries, 12 + 3 * 40 = 132; the next offsets are 132 + 10 = 142 and 142 + 3 = 145.
    // An empty member still gets an offset, here the end of the file. Directories are dropped from
    // the stored names.
    EXPECT_EQ(listed.out, "Title.pcx\t10\t132\n"
                          "b.wav\t3\t142\n"
                          "empty\t0\t145\n");

    // The packed archive is what the reader expects.
    auto archive = tStuff::create("out.stf");
    ASSERT_NE(archive, nullptr);
    // The lookup ignores case and selects the member that the following read takes its bytes from,
    // so it has to come first.
    ASSERT_TRUE(archive->findfile("B.WAV"));
    char buf[3];
    archive->read(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST_F(Tool, PackRefusesBadNamesAndWritesNothing) {
    // One byte more than the 32-byte name field of an entry can hold.
    const std::string longname(33, 'l');
    plat::writefile(longname, "x");
    plat::writefile(std::string(32, 'k'), "x");
    fs::create_directory("d");
    plat::writefile("a.pcx", "1");
    plat::writefile("d/A.PCX", "2");
    plat::writefile("kept.stf", "previous archive");
    struct Case {
        std::vector<std::string> args;
        std::string target;
    };
    // Each case puts at least one good file beside the problem: a name too long, two names that
    // collide once directories and case are ignored, a missing input, or a directory given as
    // input. The kept.stf case shows that a refused pack also spares an archive already there.
    const Case cases[] = {
        {{"pack", "new.stf", "a.pcx", longname}, "new.stf"},
        {{"pack", "new.stf", "a.pcx", "d/A.PCX"}, "new.stf"},
        {{"pack", "kept.stf", "d/A.PCX", "a.pcx"}, "kept.stf"},
        {{"pack", "new.stf", "a.pcx", "missing.bin"}, "new.stf"},
        {{"pack", "new.stf", "a.pcx", "d"}, "new.stf"},
    };
    for (const Case& c : cases) {
        const Outcome o = stuffsrun(c.args);
        EXPECT_EQ(o.code, 1) << c.args.back();
        EXPECT_EQ(lines(o.err), 1u) << o.err;
    }
    EXPECT_FALSE(fs::exists("new.stf"));
    EXPECT_EQ(readtext("kept.stf"), "previous archive");
    // 32 bytes is still a name that fits.
    EXPECT_EQ(stuffsrun({"pack", "ok.stf", std::string(32, 'k')}).code, 0);
}

TEST_F(Tool, ExtractByNameIgnoringCase) {
    writebytes("a.stf", writers::stuff({{"Mid.MID", bytes("music")}, {"x.pcx", bytes("pic")}}));
    // Longer than the member on purpose: writing 5 bytes over these 16 without truncating would
    // leave "music and longer".
    plat::writefile("Mid.MID", "older and longer");

    Outcome o = stuffsrun({"extract", "a.stf", "mid.mid"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(readtext("Mid.MID"), "music");  // named as stored, replaced whole

    o = stuffsrun({"extract", "a.stf", "X.PCX", "copy.bin"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(readtext("copy.bin"), "pic");
    // An explicit output name replaces the stored one; the member must not be written under both.
    EXPECT_FALSE(fs::exists("x.pcx"));
}

TEST_F(Tool, ExtractOfAMissingMemberFails) {
    writebytes("a.stf", writers::stuff({{"a", bytes("A")}}));
    plat::writefile("out.bin", "keep");
    const Outcome o = stuffsrun({"extract", "a.stf", "b", "out.bin"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(lines(o.err), 1u);
    EXPECT_NE(o.err.find("'b'"), std::string::npos) << o.err;
    // The member has to be found before the output is touched, or a mistyped name would cost the
    // user an existing file.
    EXPECT_EQ(readtext("out.bin"), "keep");
    // Archive lookups can write this file into the working directory; the tool must not leave it
    // behind.
    EXPECT_FALSE(fs::exists("output.txt"));
}

TEST_F(Tool, ExtractRefusesNamesThatLeaveTheDirectory) {
    writebytes("a.stf", writers::stuff({{"../escape", bytes("E")}, {"..", bytes("D")}, {"sub/file", bytes("S")}}));
    for (const char* name : {"../escape", "..", "sub/file"}) {
        const Outcome o = stuffsrun({"extract", "a.stf", name});
        EXPECT_EQ(o.code, 1) << name;
        EXPECT_EQ(lines(o.err), 1u) << o.err;
    }
    // This is where "../escape" would land, one level above the scratch directory.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape"));
    // With an output file given, the stored name does not matter.
    EXPECT_EQ(stuffsrun({"extract", "a.stf", "../ESCAPE", "here.bin"}).code, 0);
    EXPECT_EQ(readtext("here.bin"), "E");
}

// An archive holding a member named like itself: extracting that member, or any member to a name
// that is the archive under another spelling or link, is refused and leaves the archive whole.
TEST_F(Tool, ExtractNeverWritesOntoTheArchiveItReads) {
    const std::vector<uint8_t> archive = writers::stuff({{"dorvel.stf", bytes("inner")}, {"x", bytes("X")}});
    writebytes("dorvel.stf", archive);
    // A hard link is a second name for the same file, with no path to resolve back to the first,
    // so comparing path strings cannot detect it.
    fs::create_hard_link("dorvel.stf", "hard.stf");
    fs::create_symlink("dorvel.stf", "soft.stf");
    // The first case gives no output name, so the stored name "dorvel.stf" becomes the target and
    // is the archive itself. The last one reads through the link and writes to the original name.
    const std::vector<std::vector<std::string>> cases = {
        {"extract", "dorvel.stf", "DORVEL.STF"},
        {"extract", "dorvel.stf", "x", "./dorvel.stf"},
        {"extract", "dorvel.stf", "x", "hard.stf"},
        {"extract", "dorvel.stf", "x", "soft.stf"},
        {"extract", "hard.stf", "x", "dorvel.stf"},
    };
    for (const auto& args : cases) {
        const Outcome o = stuffsrun(args);
        EXPECT_EQ(o.code, 1) << args.back();
        EXPECT_EQ(lines(o.err), 1u) << o.err;
        // Compared after every case, so that a damaged archive is blamed on the arguments that
        // caused it.
        EXPECT_EQ(readtext("dorvel.stf"), std::string(archive.begin(), archive.end())) << args.back();
    }
    // Elsewhere the member named like the archive is extracted as usual.
    fs::create_directory("sub");
    ASSERT_EQ(stuffsrun({"extract", "dorvel.stf", "dorvel.stf", "sub/dorvel.stf"}).code, 0);
    EXPECT_EQ(readtext("sub/dorvel.stf"), "inner");
}

// A write that fails part way (here: the file size limit) leaves the file it would replace as it was
// and no temporary file beside it.
TEST_F(Tool, FailedWriteLeavesTheOldFileWholeAndNothingElse) {
    // 20000 bytes exceed the 8192-byte limit set below. The pack case exceeds it too, because it
    // takes in this whole archive as a member. All inputs are written before the limit applies.
    writebytes("a.stf", writers::stuff({{"big.bin", std::vector<uint8_t>(20000, 7)}}));
    writebytes("big.bin", bytes("old contents"));
    writebytes("old.stf", bytes("old archive"));
    const struct Case {
        std::vector<std::string> args;
        const char* kept;
        const char* before;
    } cases[] = {
        {{"extract", "a.stf", "big.bin"}, "big.bin", "old contents"},
        {{"pack", "old.stf", "big.bin", "a.stf"}, "old.stf", "old archive"},
    };
    for (const Case& c : cases) {
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        // Only the soft limit is lowered; keeping the hard limit lets an unprivileged process
        // raise it again afterwards.
        const rlimit small{8192, limit.rlim_max};
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error the tool can report.
        const auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const Outcome o = stuffsrun(c.args);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Limit and handler belong to the whole process, so both are put back before the checks
        // and the next case.
        std::signal(SIGXFSZ, oldhandler);

        EXPECT_EQ(o.code, 1) << c.args[0];
        EXPECT_EQ(lines(o.err), 1u) << o.err;
        EXPECT_EQ(readtext(c.kept), c.before) << c.args[0];
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator("."))
            names.push_back(e.path().filename().string());
        // Directory iteration has no defined order. The exact list then exposes any leftover
        // temporary file.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.stf", "big.bin", "old.stf"})) << c.args[0];
    }
}

TEST_F(Tool, CheckTellsMembersOutsideTheFileAndBadPictures) {
    const std::vector<uint8_t> picture = writers::pcx(2, 2, {1, 2, 3, 4}, rampalette());
    // The 895-byte member is two short of the 897 that header, marker and palette need, and its
    // upper-case extension must still count as a picture. The bounds of empty.pcx give a width of
    // 4 - 5 + 1 = 0.
    std::vector<uint8_t> data = writers::stuff({{"good.pcx", picture},
                                                {"short.PCX", std::vector<uint8_t>(895, 0)},
                                                {"empty.pcx", rawpcx(5, 0, 4, 0, {})},
                                                {"notes.txt", bytes("not a picture, not checked")},
                                                {"far.wav", bytes("abc")}});
    // Moves the data offset of the fifth member, far.wav, to 1 GiB, far past the end of the file.
    put32(data, offsetat(4), 1 << 30);
    writebytes("a.stf", data);
    Outcome o = stuffsrun({"check", "a.stf"});
    EXPECT_EQ(o.code, 1);
    // Findings go to standard output, one line per bad member.
    EXPECT_EQ(lines(o.out), 3u) << o.out;
    EXPECT_NE(o.out.find("short.PCX"), std::string::npos);
    EXPECT_NE(o.out.find("empty.pcx"), std::string::npos);
    EXPECT_NE(o.out.find("far.wav"), std::string::npos);
    EXPECT_EQ(o.out.find("good.pcx"), std::string::npos);

    writebytes("clean.stf", writers::stuff({{"good.pcx", picture}, {"notes.txt", bytes("x")}}));
    o = stuffsrun({"check", "clean.stf"});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, "");
}

TEST_F(Tool, FilesThatAreNoArchiveFailWithOneLineNamingThem) {
    plat::writefile("text.stf", "just some text");
    std::vector<uint8_t> truncated = writers::stuff({{"a", bytes("A")}, {"b", bytes("B")}});
    // Cuts at 52 + 10 = 62 bytes, inside the second entry, so the table of members is itself
    // incomplete.
    truncated.resize(entryat(1) + 10);
    writebytes("cut.stf", truncated);
    for (const char* file : {"text.stf", "cut.stf", "missing.stf"}) {
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"list", file}, {"check", file}, {"extract", file, "a"}}) {
            const Outcome o = stuffsrun(args);
            EXPECT_EQ(o.code, 1) << args[0] << ' ' << file;
            EXPECT_EQ(lines(o.err), 1u) << o.err;
            EXPECT_NE(o.err.find(file), std::string::npos) << o.err;
        }
    }
}

TEST_F(Tool, WrongArgumentsPrintUsage) {
    // Covers no command, an unknown one, and too few or too many arguments. None of the named
    // archives exist here, so code 2 rather than 1 shows that arguments are judged before any file
    // is opened.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"unpack", "a.stf"}, {"list"}, {"list", "a", "b"}, {"extract", "a.stf"},
        {"extract", "a", "b", "c", "d"}, {"pack", "a.stf"}, {"check"},
    };
    for (const auto& args : cases) {
        const Outcome o = stuffsrun(args);
        EXPECT_EQ(o.code, 2);
        EXPECT_NE(o.err.find("usage"), std::string::npos);
    }
}

} // namespace
} // namespace archivetest
