// Run-time file layer and exit routines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/core/exitprocs.h"
#include "platform/core/file.h"

namespace fs = std::filesystem;

namespace {

// Tries the file layer on real files in a folder named after the process id, so that test
// processes running side by side stay apart. Each file test makes its TempDir first; the
// destructor removes the folder and its contents even when an ASSERT leaves the test early. The
// exit routine test touches no files and records its calls in a shared vector.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("dorvel-file-" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

TEST(ReadFile, MissingFileAndDirectoryDoNotOpen) {
    TempDir dir;
    EXPECT_FALSE(plat::ReadFile::open((dir.path / "nothing").string()));
    EXPECT_FALSE(plat::ReadFile::open(dir.path.string()));
}

TEST(ReadFile, ShortReadsAndSeeksOutsideThrow) {
    TempDir dir;
    std::string name = (dir.path / "five").string();
    plat::writefile(name, "12345");
    auto f = plat::ReadFile::open(name);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->size(), 5);
    char buf[8] = {};
    f->read(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "123");
    EXPECT_EQ(f->tell(), 3);
    // Two bytes are left after position 3, so a read of three throws instead of returning fewer.
    EXPECT_THROW(f->read(buf, 3), plat::InOutError);
    f->seek(5);  // the end itself is a valid position
    EXPECT_THROW(f->seek(6), plat::InOutError);
    EXPECT_THROW(f->seek(-1), plat::InOutError);
    f->seek(1);
    f->read(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "2345");
}

TEST(WriteFile, ReplacesWholeFileAndFailsIntoMissingFolder) {
    TempDir dir;
    std::string name = (dir.path / "out").string();
    plat::writefile(name, "a long first text");
    plat::writefile(name, "short");
    EXPECT_EQ(fs::file_size(name), 5u);
    EXPECT_THROW(plat::writefile((dir.path / "no" / "such").string(), "x"), plat::InOutError);
    EXPECT_TRUE(plat::fileexists(name));
    EXPECT_TRUE(plat::deletefile(name));
    EXPECT_FALSE(plat::fileexists(name));
    EXPECT_FALSE(plat::deletefile(name));
}

std::vector<int> order;

TEST(ExitProcs, RunNewestFirstOnce) {
    order.clear();
    plat::addexitproc([] { order.push_back(1); });
    plat::addexitproc([] { order.push_back(2); });
    plat::addexitproc([] { order.push_back(3); });
    plat::runexitprocs();
    // The first run uses up the list, so this one must add nothing to the three entries.
    plat::runexitprocs();
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

} // namespace
