// The one way the game writes files: whole under their names, the permissions, group, attributes and
// access lists of what they replace kept, the umask honoured and never changed, a fresh name never
// taken from another file, links kept, and nothing left behind or removed that the game did not make;
// on FAT, without /proc and as an unprivileged user too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "fatmount.h"
#include "platform/core/atomicwrite.h"

namespace {

namespace fs = std::filesystem;
using plat::AtomicFile;

// Gives each test an empty folder of its own and a known umask, with helpers that look at the
// files from outside the code under test. The checks therefore rest on what the file system holds,
// not on what the writer reports.
class AtomicWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart; clearing the folder
        // first removes what an earlier run with the same id may have left.
        dir_ = fs::temp_directory_path() / ("dorvel-atomic-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Pinned so that the modes expected of new files do not depend on the shell that started
        // the tests. The old mask is kept for TearDown.
        oldmask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldmask_);
        // Gives the owner full access again, so that the folder can be listed and emptied whatever
        // a test did to its mode.
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // A file that is missing or cannot be opened reads as "", so comparing with a non-empty text
    // also shows that the file is there.
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the next line runs. An existing file is truncated in place and keeps its mode and
    // links.
    static void put(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static mode_t modeof(const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        // Drops the file type bits and keeps the permissions with the set-id and sticky bits.
        return st.st_mode & 07777;
    }
    // Lists the top level only, hidden names included. Tests compare it with an exact set, so a
    // forgotten temporary fails them just as a lost file does.
    std::set<std::string> names() const {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(dir_))
            n.insert(e.path().filename().string());
        return n;
    }
    fs::path dir_;
    mode_t oldmask_ = 0;
};

// The old file's 0600 is narrower than the 0644 a new file gets here, so a replacement that merely
// took the default mode would show.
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
    // umask() can only be read by setting it; the call passes the fixture's own value, so the
    // reading changes nothing.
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
    // The first save makes the file and the second replaces it, so both paths run with the
    // look-alike names beside them.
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
        // Read while the new file is open and partly written: the half text must not be visible
        // under the target's name.
        EXPECT_EQ(read(path("a.txt")), "old");
    }  // dropped without a commit
    EXPECT_EQ(read(path("a.txt")), "old");
    EXPECT_EQ(names(), std::set<std::string>{"a.txt"});
}

// A commit refused because the name exists is not the end of the file object: taken() tells this
// case apart, and retarget() lets the same written data be committed under another name without
// writing it again.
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
    // Dropped before the listing, so that anything the object leaves behind at its end would be
    // seen.
    f.reset();
    EXPECT_EQ(names(), (std::set<std::string>{"shot.png", "shot-2.png"}));
}

// Goes through three cases of a temporary whose name the caller picks: it already exists, it is
// kept without a commit, and it is committed over an older file.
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
        // Without this call, leaving the block uncommitted would remove the part file; with it the
        // frames written so far survive.
        f->keep();
    }
    EXPECT_EQ(read(path("run.dvr.part")), "frames so far");
    // The kept part file has to go, because createnamed refuses a temporary name that exists.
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

// Runs `work` in a child process, as the unprivileged user "nobody" when `asnobody` (the tests run as
// root, who may write anywhere), and with an empty /proc of its own when `noproc`. What the child
// found wrong, or "" when nothing was.
std::string inchild(bool asnobody, bool noproc, const std::function<std::string()>& work) {
    // The child's findings come back as text through this pipe. A gtest check inside `work` would
    // record its failure only in the child's memory, so `work` returns a string instead.
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    // A child is needed because giving up root and changing the mount namespace cannot simply be
    // undone in the test process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string said;
        // Done while still root, as mounting needs it. The mounts are made private before the
        // empty tmpfs covers /proc, so that the cover does not spread to the rest of the system;
        // the last test confirms that /proc/self is really gone.
        if (noproc && (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                       ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || ::access("/proc/self", F_OK) == 0))
            said = std::string("cannot hide /proc: ") + std::strerror(errno);
        const passwd* nobody = ::getpwnam("nobody");
        // The order matters: supplementary groups, then group, then user, since after giving up
        // the user id the process may no longer change the others. All three ids are set, so root
        // cannot be taken back, and the geteuid() test catches a "nobody" that is root.
        if (said.empty() && asnobody &&
            (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
             ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0 || ::geteuid() == 0))
            said = "cannot become nobody";
        // `work` runs only when the set-up succeeded; otherwise it could pass while still running
        // as root or with /proc in place.
        if (said.empty())
            said = work();
        // _exit leaves without running the exit handlers and static destructors copied from the
        // test process, or flushing its stdio buffers a second time.
        if (!said.empty() && ::write(out[1], said.data(), said.size()) < 0)
            ::_exit(2);
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buffer[256];
    // Ends when no write end is open any more, which is why the parent closes its own first.
    // Reading comes before waitpid so that a child with a long message cannot block on a full
    // pipe.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that crashed before saying anything still yields a non-empty text, so the caller's
    // comparison with "" fails.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        said += " (the child ended badly)";
    return said;
}

// Gives `p` to the user "nobody" and its group.
bool givetonobody(const std::string& p) {
    const passwd* nobody = ::getpwnam("nobody");
    return nobody != nullptr && ::chown(p.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
}

// Covers a target whose folder does not exist and one whose folder refuses writing; in both the
// caller must get false and a reason.
TEST_F(AtomicWriteTest, FailuresAreReportedNotHidden) {
    std::string why;
    EXPECT_FALSE(plat::writeatomically(path("no/such/folder/x"), "x", AtomicFile::Naming::replace, why));
    EXPECT_FALSE(why.empty());
    // A folder its user may not write: the save fails with a reason and the old file stays. As
    // "nobody": root may write into any folder.
    fs::create_directory(path("theirs"));
    put(path("theirs/x"), "old");
    // Others may list and enter the folder but not write, so the child can reach the old file and
    // fails only at making or renaming something there.
    fs::permissions(path("theirs"), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string target = path("theirs/x");
    EXPECT_EQ(inchild(true, false,
                      [&] {
                          std::string w;
                          // Both ways of naming are tried, as neither may get around the folder's
                          // permissions.
                          for (const auto naming : {AtomicFile::Naming::replace, AtomicFile::Naming::fresh}) {
                              if (plat::writeatomically(target, "new", naming, w))
                                  return std::string("saved into a folder nobody may write");
                              if (w.empty())
                                  return std::string("failed without a reason");
                          }
                          return std::string();
                      }),
              "");
    EXPECT_EQ(read(target), "old");
}

// Once the rename is done, a false result would tell the player that a file was lost although it
// is there. The three ways of writing are each checked for this.
TEST_F(AtomicWriteTest, ASaveThatGaveTheNameIsASuccessThoughTheFolderCannotBeSynced) {
    // A folder its owner may write and enter but not read (mode 0333) cannot be opened to be synced;
    // the rename has happened all the same, and the file is saved.
    fs::create_directory(path("drop"));
    // The folder goes to the child's user, so that its owner bits are the ones that apply; the
    // mode is set after that.
    ASSERT_TRUE(givetonobody(path("drop")));
    ASSERT_EQ(::chmod(path("drop").c_str(), 0333), 0);
    const std::string target = path("drop/run.dvr");
    EXPECT_EQ(inchild(true, false,
                      [&] {
                          std::string w;
                          if (!plat::writeatomically(target, "whole", AtomicFile::Naming::replace, w))
                              return "replace: " + w;
                          if (!plat::writeatomically(target + "2", "whole", AtomicFile::Naming::fresh, w))
                              return "fresh: " + w;
                          auto f = AtomicFile::createnamed(target + "3", target + "3.part", w);
                          if (!f || !f->write("whole", w) || !f->commit(w))
                              return "named: " + w;
                          return std::string();
                      }),
              "");
    // The parent reads the results as root, whom the missing read permission does not stop.
    EXPECT_EQ(read(target), "whole");
    EXPECT_EQ(read(target + "2"), "whole");
    EXPECT_EQ(read(target + "3"), "whole");
    EXPECT_FALSE(fs::exists(target + "3.part"));
}

TEST_F(AtomicWriteTest, SavesWorkWithoutProc) {
    // Some containers and chroots have no /proc: both as root and as an unprivileged user, a save
    // still makes and replaces files, leaving nothing of its own behind.
    fs::create_directory(path("cfg"));
    ASSERT_TRUE(givetonobody(path("cfg")));
    const std::string folder = path("cfg");
    // Root goes first and "nobody" second in the same folder, so each round has to restore the
    // starting state.
    for (const bool asnobody : {false, true}) {
        SCOPED_TRACE(asnobody ? "as nobody" : "as root");
        // The settings file is rewritten and handed over again, because the previous round
        // replaced it.
        put(folder + "/dorvel.ini", "display = fullscreen\n");
        ASSERT_TRUE(givetonobody(folder + "/dorvel.ini"));
        // A fresh name must be free at the start. In the first round there is nothing to remove,
        // which fs::remove reports without throwing.
        fs::remove(folder + "/shot.png");
        EXPECT_EQ(inchild(asnobody, true,
                          [&] {
                              std::string w;
                              if (!plat::writeatomically(folder + "/dorvel.ini", "display = window\n",
                                                         AtomicFile::Naming::replace, w))
                                  return "replace: " + w;
                              if (!plat::writeatomically(folder + "/shot.png", "png", AtomicFile::Naming::fresh, w))
                                  return "fresh: " + w;
                              // The same name a second time has to be refused: without /proc a
                              // fresh save must still not overwrite.
                              if (plat::writeatomically(folder + "/shot.png", "again", AtomicFile::Naming::fresh, w))
                                  return std::string("a fresh name taken from a file");
                              return std::string();
                          }),
                  "");
        EXPECT_EQ(read(folder + "/dorvel.ini"), "display = window\n");
        EXPECT_EQ(read(folder + "/shot.png"), "png");
        std::set<std::string> left;
        // Listed here because names() looks only at the fixture's own folder, not below it.
        for (const auto& e : fs::directory_iterator(folder))
            left.insert(e.path().filename().string());
        EXPECT_EQ(left, (std::set<std::string>{"dorvel.ini", "shot.png"}));
    }
}

// Gives the raw bytes of an extended attribute, or "(none)" when it cannot be read, which keeps a
// missing attribute apart from an empty one. A value longer than 4096 bytes also counts as
// "(none)".
std::string attribute(const std::string& p, const char* name) {
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(p.c_str(), name, value.data(), value.size());
    // Cut to the length returned, since the rest of the buffer is zero bytes that would spoil a
    // comparison.
    return n < 0 ? std::string("(none)") : value.substr(0, static_cast<size_t>(n));
}

// Gives the old file a group, an access list and an attribute that a newly made file would not
// have, then checks that each is still there after the replacement.
TEST_F(AtomicWriteTest, AReplacedFileKeepsItsGroupAttributesAndAccessList) {
    const std::string ini = path("dorvel.ini");
    put(ini, "display = fullscreen\n");
    ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
    const group* other = ::getgrnam("nogroup");
    ASSERT_NE(other, nullptr);
    // With the process's own group the check would prove nothing, since a new file normally gets
    // that group anyway.
    ASSERT_NE(other->gr_gid, ::getegid());
    // A user id of -1 tells chown to leave the owner alone and change only the group.
    ASSERT_EQ(::chown(ini.c_str(), static_cast<uid_t>(-1), other->gr_gid), 0);
    ASSERT_EQ(std::system(("setfacl -m user:nobody:--- '" + ini + "'").c_str()), 0) << "setfacl (package acl)";
    // The length 8 leaves out the terminating zero, so the value reads back as exactly "dotfiles".
    ASSERT_EQ(::setxattr(ini.c_str(), "user.origin", "dotfiles", 8, 0), 0) << std::strerror(errno);
    const std::string acl = attribute(ini, "system.posix_acl_access");
    // Makes sure there is a list to lose; otherwise the later comparison could match "(none)" with
    // "(none)".
    ASSERT_NE(acl, "(none)");
    // The access list closes the file to nobody, whom its bits alone would let read it.
    EXPECT_EQ(inchild(true, false, [&] { return ::open(ini.c_str(), O_RDONLY) < 0 ? std::string() : "readable"; }), "");

    std::string why;
    ASSERT_TRUE(plat::writeatomically(ini, "display = window\n", AtomicFile::Naming::replace, why)) << why;
    EXPECT_EQ(read(ini), "display = window\n");
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, other->gr_gid);
    // The list leaves these bits as they were: its mask is the union of the group's r-- and
    // nobody's ---, which is r--, so 0644 stays.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(attribute(ini, "system.posix_acl_access"), acl);
    EXPECT_EQ(attribute(ini, "user.origin"), "dotfiles");
    // Tries the access itself once more, so the list is shown to be in force and not merely
    // present as an attribute.
    EXPECT_EQ(inchild(true, false, [&] { return ::open(ini.c_str(), O_RDONLY) < 0 ? std::string() : "readable"; }), "");
    EXPECT_EQ(names(), std::set<std::string>{"dorvel.ini"});
}

// Writes through a link to an existing file, a link to a missing one and two hard-linked names,
// and expects the same links and link count afterwards.
TEST_F(AtomicWriteTest, ALinkIsWrittenThroughAndHardLinkedNamesStayOneFile) {
    fs::create_directory(path("dotfiles"));
    put(path("dotfiles/dorvel.ini"), "old");
    // The link's text is relative and is resolved from the folder the link is in, not from the
    // working directory.
    fs::create_symlink("dotfiles/dorvel.ini", path("dorvel.ini"));
    fs::create_symlink("dotfiles/run.dvr", path("run.dvr"));  // leads to a file yet to be made
    put(path("shared.ini"), "old");
    fs::create_hard_link(path("shared.ini"), path("other-name.ini"));

    std::string why;
    ASSERT_TRUE(plat::writeatomically(path("dorvel.ini"), "new", AtomicFile::Naming::replace, why)) << why;
    auto rec = AtomicFile::createnamed(path("run.dvr"), path("run.dvr.part"), why);
    ASSERT_TRUE(rec) << why;
    ASSERT_TRUE(rec->write("frames", why) && rec->commit(why)) << why;
    ASSERT_TRUE(plat::writeatomically(path("shared.ini"), "new and longer", AtomicFile::Naming::replace, why)) << why;
    // Shorter than the text just saved under the other name: if the file were overwritten without
    // being cut, the tail of "new and longer" would remain.
    ASSERT_TRUE(plat::writeatomically(path("other-name.ini"), "short", AtomicFile::Naming::replace, why)) << why;

    EXPECT_TRUE(fs::is_symlink(path("dorvel.ini")));
    EXPECT_EQ(read(path("dotfiles/dorvel.ini")), "new");
    EXPECT_TRUE(fs::is_symlink(path("run.dvr")));
    EXPECT_EQ(read(path("dotfiles/run.dvr")), "frames");
    // Compares the identity of the two files, not their contents, so two separate files with equal
    // text would fail.
    EXPECT_TRUE(fs::equivalent(path("shared.ini"), path("other-name.ini")));
    EXPECT_EQ(read(path("shared.ini")), "short");
    EXPECT_EQ(names(), (std::set<std::string>{"dotfiles", "dorvel.ini", "run.dvr", "shared.ini", "other-name.ini"}));
    EXPECT_EQ(fs::hard_link_count(path("shared.ini")), 2u);
}

// A FAT folder: no hard links, no O_TMPFILE and no rename that refuses to replace.
class FatFolder : public AtomicWriteTest {
protected:
    void SetUp() override {
        // The base comes first, because the image and the mount point are made inside its folder.
        AtomicWriteTest::SetUp();
        image_ = path("fat.img");
        mount_ = path("fat");
        fat_ = std::make_unique<harness::fatmount>(image_, mount_);
        // Without the rights to mount, the test is skipped with the reason; any other failure to
        // mount is a test failure.
        if (fat_->needsroot())
            GTEST_SKIP() << fat_->why();
        ASSERT_TRUE(fat_->mounted()) << fat_->why();
    }
    void TearDown() override {
        // Dropped before the base empties the folder, since the image and the mount point lie in
        // it.
        fat_.reset();
        AtomicWriteTest::TearDown();
    }
    // The fixture's names() shows the mount point only as "fat"; leftovers on the FAT side need a
    // listing of their own.
    std::set<std::string> onfat() const {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(mount_))
            n.insert(e.path().filename().string());
        return n;
    }
    std::string image_, mount_;
    std::unique_ptr<harness::fatmount> fat_;
};

TEST_F(FatFolder, FreshNamesAndReplacementsWorkWithoutHardLinks) {
    ASSERT_NE(::link(image_.c_str(), (mount_ + "/probe").c_str()), 0);  // no hard links here
    std::string why;
    // A screenshot: a fresh name, the next one when it is taken.
    ASSERT_TRUE(plat::writeatomically(mount_ + "/shot.png", "first", AtomicFile::Naming::fresh, why)) << why;
    auto f = AtomicFile::create(mount_ + "/shot.png", AtomicFile::Naming::fresh, why);
    ASSERT_TRUE(f) << why;
    ASSERT_TRUE(f->write("second", why));
    EXPECT_FALSE(f->commit(why));
    // The refusal must be reported as a taken name here too, as this is what tells the caller to
    // try the next one.
    EXPECT_TRUE(f->taken()) << why;
    f->retarget(mount_ + "/shot-2.png");
    ASSERT_TRUE(f->commit(why)) << why;
    f.reset();
    // The settings: made, then replaced.
    ASSERT_TRUE(plat::writeatomically(mount_ + "/dorvel.ini", "display = fullscreen\n", AtomicFile::Naming::replace, why))
        << why;
    // The second save goes over an existing name, which a fresh save must refuse and a replacement
    // must manage on the same file system.
    ASSERT_TRUE(plat::writeatomically(mount_ + "/dorvel.ini", "display = window\n", AtomicFile::Naming::replace, why))
        << why;
    EXPECT_EQ(read(mount_ + "/shot.png"), "first");
    EXPECT_EQ(read(mount_ + "/shot-2.png"), "second");
    EXPECT_EQ(read(mount_ + "/dorvel.ini"), "display = window\n");
    EXPECT_EQ(onfat(), (std::set<std::string>{"shot.png", "shot-2.png", "dorvel.ini"}));
}

TEST_F(FatFolder, ARecordingsLinkToAnotherFileSystemIsWrittenThere) {
    // The temporary grows beside the link; the file it leads to is on another file system, where no
    // rename reaches: the whole file is made there all the same, and the link stays.
    const std::string elsewhere = mount_ + "/run.dvr";
    // The older file lets the test see a real replacement on the far side, not just the making of
    // a new file.
    put(elsewhere, "an earlier run");
    fs::create_symlink(elsewhere, path("run.dvr"));
    std::string why;
    auto rec = AtomicFile::createnamed(path("run.dvr"), path("run.dvr.part"), why);
    ASSERT_TRUE(rec) << why;
    ASSERT_TRUE(rec->write("the whole run", why) && rec->commit(why)) << why;
    // Ends the recording's object before both folders are listed, so a temporary left on either
    // side would show.
    rec.reset();
    EXPECT_EQ(read(elsewhere), "the whole run");
    EXPECT_TRUE(fs::is_symlink(path("run.dvr")));
    // "fat" and "fat.img" belong to the fixture; "run.dvr.part" must be gone from beside the link.
    EXPECT_EQ(names(), (std::set<std::string>{"run.dvr", "fat", "fat.img"}));
    EXPECT_EQ(onfat(), std::set<std::string>{"run.dvr"});
}

} // namespace
