// The one way the game writes files: whole under their names, the permissions of what they replace
// kept, the umask honoured and never changed, a fresh name never taken from another file, and nothing
// left behind or removed that the game did not make.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/core/atomicwrite.h"

namespace {

namespace fs = std::filesystem;
using plat::AtomicFile;

class AtomicWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dorvel-atomic-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        oldmask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldmask_);
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void put(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static mode_t modeof(const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }
    std::set<std::string> names() const {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(dir_))
            n.insert(e.path().filename().string());
        return n;
    }
    fs::path dir_;
    mode_t oldmask_ = 0;
};

TEST_F(AtomicWriteTest, ReplacingKeepsTheOldFilesModeAndANewFileTakesTheUmask) {
    put(path("private.ini"), "old");
    ::chmod(path("private.ini").c_str(), 0600);
    std::string why;
    ASSERT_TRUE(plat::writeatomically(path("private.ini"), "new", AtomicFile::Naming::replace, why)) << why;
    EXPECT_EQ(read(path("private.ini")), "new");
    EXPECT_EQ(modeof(path("private.ini")), 0600u);

    ASSERT_TRUE(plat::writeatomically(path("fresh.ini"), "x", AtomicFile::Naming::replace, why)) << why;
    EXPECT_EQ(modeof(path("fresh.ini")), 0644u);  // 0666 under the umask of 022
    // The process's umask is as it was: nothing here ever sets it.
    const mode_t now = ::umask(022);
    EXPECT_EQ(now, 022u);
}

TEST_F(AtomicWriteTest, ThePlayersFilesBesideTheTargetAreNeverTouched) {
    // Names that look like anybody's temporaries: a backup, numbered copies, six letters and digits.
    const std::set<std::string> theirs = {"dorvel.ini.backup", "dorvel.ini.orig01", "dorvel.ini.Ab3dE9",
                                          "dorvel.ini.tmp", "dorvel.ini.new-Ab3dE9"};
    for (const std::string& n : theirs)
        put(path(n), "mine: " + n);
    std::string why;
    ASSERT_TRUE(plat::writeatomically(path("dorvel.ini"), "display = window\n", AtomicFile::Naming::replace, why));
    ASSERT_TRUE(plat::writeatomically(path("dorvel.ini"), "display = fullscreen\n", AtomicFile::Naming::replace, why));
    std::set<std::string> want = theirs;
    want.insert("dorvel.ini");
    EXPECT_EQ(names(), want);
    for (const std::string& n : theirs)
        EXPECT_EQ(read(path(n)), "mine: " + n);
}

TEST_F(AtomicWriteTest, UntilTheCommitTheTargetHoldsTheOldFileAndGivingUpLeavesNothing) {
    put(path("a.txt"), "old");
    std::string why;
    {
        auto f = AtomicFile::create(path("a.txt"), AtomicFile::Naming::replace, why);
        ASSERT_TRUE(f) << why;
        ASSERT_TRUE(f->write("half of the new", why));
        EXPECT_EQ(read(path("a.txt")), "old");
    }  // dropped without a commit
    EXPECT_EQ(read(path("a.txt")), "old");
    EXPECT_EQ(names(), std::set<std::string>{"a.txt"});
}

TEST_F(AtomicWriteTest, AFreshNameIsNeverTakenFromAnExistingFile) {
    put(path("shot.png"), "earlier");
    std::string why;
    auto f = AtomicFile::create(path("shot.png"), AtomicFile::Naming::fresh, why);
    ASSERT_TRUE(f) << why;
    ASSERT_TRUE(f->write("later", why));
    EXPECT_FALSE(f->commit(why));
    EXPECT_TRUE(f->taken());
    EXPECT_EQ(read(path("shot.png")), "earlier");
    f->retarget(path("shot-2.png"));
    ASSERT_TRUE(f->commit(why)) << why;
    EXPECT_FALSE(f->taken());
    EXPECT_EQ(read(path("shot-2.png")), "later");
    f.reset();
    EXPECT_EQ(names(), (std::set<std::string>{"shot.png", "shot-2.png"}));
}

TEST_F(AtomicWriteTest, ANamedTemporaryIsMadeAfreshKeptOnRequestAndRenamedOnCommit) {
    std::string why;
    put(path("run.dvr.part"), "somebody's");
    EXPECT_FALSE(AtomicFile::createnamed(path("run.dvr"), path("run.dvr.part"), why));
    EXPECT_NE(why.find("already exists"), std::string::npos) << why;
    EXPECT_EQ(read(path("run.dvr.part")), "somebody's");
    fs::remove(path("run.dvr.part"));

    {
        auto f = AtomicFile::createnamed(path("run.dvr"), path("run.dvr.part"), why);
        ASSERT_TRUE(f) << why;
        ASSERT_TRUE(f->write("frames so far", why));
        f->keep();
    }
    EXPECT_EQ(read(path("run.dvr.part")), "frames so far");
    fs::remove(path("run.dvr.part"));

    put(path("run.dvr"), "an earlier run");
    auto f = AtomicFile::createnamed(path("run.dvr"), path("run.dvr.part"), why);
    ASSERT_TRUE(f) << why;
    ASSERT_TRUE(f->write("the whole run", why));
    EXPECT_EQ(read(path("run.dvr")), "an earlier run");
    ASSERT_TRUE(f->commit(why)) << why;
    EXPECT_EQ(read(path("run.dvr")), "the whole run");
    EXPECT_EQ(names(), std::set<std::string>{"run.dvr"});
}

TEST_F(AtomicWriteTest, FailuresAreReportedNotHidden) {
    std::string why;
    EXPECT_FALSE(plat::writeatomically(path("no/such/folder/x"), "x", AtomicFile::Naming::replace, why));
    EXPECT_FALSE(why.empty());
    if (::geteuid() != 0) {  // root writes into any folder
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        why.clear();
        EXPECT_FALSE(plat::writeatomically(path("x"), "x", AtomicFile::Naming::replace, why));
        EXPECT_FALSE(why.empty());
    }
}

} // namespace
