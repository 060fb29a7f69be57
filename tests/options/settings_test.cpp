// The settings file: where it lives, what it reads, what a broken or unwritable file does, how it is
// written, and the command line on top of it.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "slurp.h"

#include "shell/settings.h"

namespace {

namespace fs = std::filesystem;

// Runs the settings code on real files: reading and writing them whole, the store that reads once
// at the start and later saves a switch of the display mode, and the merge with the command line.
// Most tests write a file, build a store or call readsettings, and then compare the values, the
// bytes left on disk and the messages. Each test has its own temporary folder and its own error
// log. The tests that change the umask or the environment affect the whole process, so they put
// the old state back at the end.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Owns the temporary folder and the error log. Stores built in a test write to errlog, which stays
// open until TearDown, when the locals of the test body are already gone.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X letters in place, so it needs a writable string, which then
        // holds the real name.
        std::string pattern = (fs::temp_directory_path() / "dorvel-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Only the path is set. Its folder does not exist yet, so a test can start from a missing
        // file.
        file = dir / "dorvel" / "dorvel.ini";
        errlog = std::tmpfile();
    }
    void TearDown() override {
        std::fclose(errlog);
        fs::remove_all(dir);
    }
    // What went to the store's error stream so far.
    std::string errors() {
        // Reads the log from its beginning on every call, so earlier messages come back too; a
        // test that wants only the new ones cuts off the old length. Reading to the end leaves the
        // position there, and the next message lands after the others.
        std::fflush(errlog);
        std::rewind(errlog);
        std::string s;
        // An int, so that EOF stays distinct from a byte of value 255.
        for (int c; (c = std::fgetc(errlog)) != EOF;)
            s += static_cast<char>(c);
        return s;
    }
    // Replaces the whole file and makes its folder first if needed.
    void writeini(const std::string& text) {
        fs::create_directories(file.parent_path());
        spit(file, text);
    }
    fs::path dir, file;
    std::FILE* errlog = nullptr;
};

TEST_F(SettingsTest, PathFollowsXdgConfigHomeAndFallsBackToDotConfig) {
    const char* oldxdg = std::getenv("XDG_CONFIG_HOME");
    // Copied, because setenv may invalidate the pointer getenv gave. After this, oldxdg only tells
    // whether the variable was set at all.
    const std::string keepxdg = oldxdg ? oldxdg : "";
    const std::string keephome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/rider", 1);
    setenv("XDG_CONFIG_HOME", "/etc/xdg-rider", 1);
    EXPECT_EQ(settingspath(), "/etc/xdg-rider/dorvel/dorvel.ini");
    // An empty or relative XDG_CONFIG_HOME counts as unset, and the path falls back to HOME.
    for (const char* ignored : {"", "relative/config"}) {
        setenv("XDG_CONFIG_HOME", ignored, 1);
        EXPECT_EQ(settingspath(), "/home/rider/.config/dorvel/dorvel.ini") << ignored;
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingspath(), "/home/rider/.config/dorvel/dorvel.ini");
    setenv("HOME", keephome.c_str(), 1);
    // If the variable was not set before, it stays removed, which differs from being empty.
    if (oldxdg)
        setenv("XDG_CONFIG_HOME", keepxdg.c_str(), 1);
}

TEST_F(SettingsTest, MissingFileGivesTheDefaultsAndWritesNothing) {
    tsettingsstore store(file.string(), errlog);
    EXPECT_EQ(store.status(), tsettingsread::missing);
    EXPECT_EQ(store.saved(), tsettings{});
    EXPECT_TRUE(store.saved().fullscreen && store.saved().vsync && store.saved().music && store.saved().sound);
    EXPECT_EQ(store.saved().musicvolume, 100);
    EXPECT_EQ(errors(), "");
    // Looking for the file must not create even its folder.
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST_F(SettingsTest, ReadsEveryKeyAndSkipsKeysItDoesNotKnow) {
    writeini("; a comment\n# another\n"
             "display = window\nvsync=off\nmusic = no\nsound = ON\n"
             "music-volume = 0\nsound-volume=42\ndata = /opt/dorvel data\nscale = Integer\n"
             "colour-scheme = blue\n\n"
             "[from-a-later-version]\ndisplay = fullscreen\n");
    tsettings s;
    std::string why;
    ASSERT_EQ(readsettings(file.string(), s, why), tsettingsread::ok) << why;
    // The later display line stands under a section the reader does not know, so it must not undo
    // the one at the top.
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(s.vsync);
    EXPECT_FALSE(s.music);
    EXPECT_TRUE(s.sound);
    EXPECT_EQ(s.musicvolume, 0);
    EXPECT_EQ(s.soundvolume, 42);
    EXPECT_EQ(s.data, "/opt/dorvel data");
    EXPECT_EQ(s.scale, tscale::integer);

    // An empty file is a valid file of defaults.
    writeini("");
    // s still holds the values of the file before. That it now equals the defaults shows that
    // reading starts afresh and does not add to what was there.
    EXPECT_EQ(readsettings(file.string(), s, why), tsettingsread::ok);
    EXPECT_EQ(s, tsettings{});
}

TEST_F(SettingsTest, TheKeysSectionIsTakenAsWrittenAndApartFromTheSettings) {
    writeini("vsync = off\n[keys]\njump = Up, Left Ctrl\n  fire=X\nleft =\nvsync = on\n[other]\nleave = Q\n");
    tsettings s;
    std::string why;
    ASSERT_EQ(readsettings(file.string(), s, why), tsettingsread::ok) << why;
    EXPECT_FALSE(s.vsync);  // the vsync line of [keys] is no setting
    // Pairs keep the order of the file, lose the spaces around key and value, and may have an
    // empty value. "Up, Left Ctrl" stays one string, and the leave line under [other] is not among
    // them.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"jump", "Up, Left Ctrl"}, {"fire", "X"}, {"left", ""}, {"vsync", "on"}};
    EXPECT_EQ(s.keys, keys);
}

TEST_F(SettingsTest, WhatIsWrittenReadsBackTheSame) {
    tsettings s;
    s.fullscreen = false;
    s.vsync = false;
    s.sound = false;
    s.musicvolume = 1;
    s.soundvolume = 99;
    s.data = "/srv/dorvel";
    s.scale = tscale::pixel;
    s.keys = {{"jump", "Space, Left Ctrl"}, {"leave", "Q"}};
    std::string why;
    // The folder does not exist at this point, so writesettings has to make it as well.
    ASSERT_TRUE(writesettings(file.string(), s, why)) << why;
    tsettings back;
    ASSERT_EQ(readsettings(file.string(), back, why), tsettingsread::ok) << why << "\n" << slurp(file);
    EXPECT_EQ(back, s);
}

TEST_F(SettingsTest, EachBadLineIsToldOnceWithItsNumberAndEveryGoodLineApplies) {
    struct tcase {
        std::string text;
        // Counted from 1, in the order in which the messages must come.
        std::vector<int> badlines;
        std::function<void(tsettings&)> good;  // what the readable lines set
    };
    // A refused value leaves the setting as it was: after "scale = pixel", two bad scale lines
    // still give pixel. An unclosed "[video" opens no section, so the display line below it
    // applies. The text with zero bytes needs its length spelled out, or the string would end at
    // the first of them: 17 + 3 + 8 + 12 = 40 characters.
    const std::vector<tcase> cases = {
        {"display = window\nthis line has no equals sign\nmusic = off\n", {2},
         [](tsettings& s) { s.fullscreen = false, s.music = false; }},
        {"[video\ndisplay = window\n", {1}, [](tsettings& s) { s.fullscreen = false; }},
        {"display = sideways\nvsync = off\n", {1}, [](tsettings& s) { s.vsync = false; }},
        {"music-volume = 101\nsound-volume = -3\nsound-volume = 5x\nmusic-volume = 7\n", {1, 2, 3},
         [](tsettings& s) { s.musicvolume = 7; }},
        {"sound = on\nvsync = maybe\n", {2}, [](tsettings&) {}},
        {"scale = pixel\nscale = huge\nscale = 2x\n", {2, 3}, [](tsettings& s) { s.scale = tscale::pixel; }},
        {std::string("display = window\n\0\0\0garbage\nsound = off\n", 40), {2},
         [](tsettings& s) { s.fullscreen = false, s.sound = false; }},
        {"= window\ndata = /srv/dorvel\n", {1}, [](tsettings& s) { s.data = "/srv/dorvel"; }},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        writeini(c.text);
        // Empties the log between cases. Cutting the file alone would leave the position at the
        // old end, and the next message would come after a gap of zero bytes.
        std::rewind(errlog);
        ASSERT_EQ(ftruncate(fileno(errlog), 0), 0);
        tsettings expected;
        // expected starts as the defaults, and the case changes only what its good lines set.
        c.good(expected);
        {
            // The store ends with this block, so whatever it says in its whole life is in the log
            // before the lines are counted.
            tsettingsstore store(file.string(), errlog);
            EXPECT_EQ(store.status(), tsettingsread::broken);
            EXPECT_EQ(store.saved(), expected);
        }
        std::istringstream lines(errors());
        std::vector<std::string> said;
        for (std::string l; std::getline(lines, l);)
            said.push_back(l);
        ASSERT_EQ(said.size(), c.badlines.size()) << errors();
        for (std::size_t i = 0; i < said.size(); ++i) {
            EXPECT_NE(said[i].find(file.string()), std::string::npos) << said[i];
            EXPECT_NE(said[i].find("line " + std::to_string(c.badlines[i]) + ":"), std::string::npos) << said[i];
        }
        EXPECT_EQ(slurp(file), c.text);
    }
}

TEST_F(SettingsTest, AFolderPathHasNoLimitShortOfTheSystems) {
    // The lengths are 5 + 400 + 1 + (PATH_MAX - 407) = PATH_MAX - 1, the longest path that leaves
    // room for the ending zero byte within PATH_MAX. With a PATH_MAX of 4096 that is 4095
    // characters.
    const std::string deep = "/srv/" + std::string(400, 'd') + "/" + std::string(PATH_MAX - 407, 'e');
    ASSERT_EQ(deep.size(), static_cast<std::size_t>(PATH_MAX - 1));
    writeini("data = " + deep + "\n");
    tsettings s;
    std::string why;
    ASSERT_EQ(readsettings(file.string(), s, why), tsettingsread::ok) << why;
    EXPECT_EQ(s.data, deep);
    // A path the system could not open is a bad line like any other.
    writeini("data = " + deep + "x\nmusic = off\n");
    // The added x makes the path PATH_MAX characters long, one too many.
    EXPECT_EQ(readsettings(file.string(), s, why), tsettingsread::broken);
    EXPECT_NE(why.find("line 1:"), std::string::npos) << why;
    // s held the long path from the first reading, so the bad line must give the default and not
    // the leftover value.
    EXPECT_EQ(s.data, "");
    EXPECT_FALSE(s.music);
}

TEST_F(SettingsTest, AFolderOrAPipeInPlaceOfTheFileIsBrokenAndNeverWaitedOn) {
    fs::create_directories(file.parent_path());
    // Opening a pipe for reading normally waits for a writer. None ever comes here, so a reader
    // that simply opened the file would hang the test.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    tsettings s;
    std::string why;
    EXPECT_EQ(readsettings(file.string(), s, why), tsettingsread::broken);
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(readsettings(file.string(), s, why), tsettingsread::broken);
    EXPECT_EQ(s, tsettings{});
}

TEST_F(SettingsTest, AFileWithErrorsIsNeverRewrittenAndAltEnterSaysSoOnce) {
    const std::string text = "data = /srv/dorvel\nvsync = off\ndisplay = sideways\n";
    writeini(text);
    tsettingsstore store(file.string(), errlog);
    EXPECT_EQ(store.saved().data, "/srv/dorvel");
    // The bad display line was already told when the store was built. Cutting off this length
    // leaves only what the switches added.
    const std::string atstart = errors();
    store.rememberfullscreen(false);
    store.rememberfullscreen(true);
    store.rememberfullscreen(false);
    EXPECT_EQ(slurp(file), text);
    const std::string later = errors().substr(atstart.size());
    // Three switches, one message.
    EXPECT_EQ(std::count(later.begin(), later.end(), '\n'), 1) << later;
    EXPECT_NE(later.find("not saved"), std::string::npos) << later;
    EXPECT_EQ(store.status(), tsettingsread::broken);

    // Mended by the player while the game runs: the next switch is saved into the mended file.
    writeini("data = /srv/dorvel\nvsync = off\ndisplay = fullscreen\n");
    // The store found the file broken at the start, so it has to read it again at the switch to
    // notice the repair. Its status then goes from broken to ok.
    store.rememberfullscreen(false);
    EXPECT_EQ(slurp(file), "data = /srv/dorvel\nvsync = off\ndisplay = window\n");
    EXPECT_EQ(store.status(), tsettingsread::ok);
}

TEST_F(SettingsTest, ASwitchChangesOnlyTheDisplayValueAndKeepsCommentsAndOrder) {
    struct tcase {
        std::string before;
        bool fullscreen;
        std::string after;
    };
    // Spacing, the colon as separator and the \r\n line ends stay as they were. With two display
    // lines the last one is changed, since a later value wins. With none, a new line goes after
    // the last setting above the first section, before any blank line there, or to the very top if
    // a section comes first. A last line without a line end gets one before anything is added.
    const std::vector<tcase> cases = {
        {"# mine\nmusic = off\n\n# how it shows\ndisplay =fullscreen\ndata = /srv/d\nfuture-key = 7\n", false,
         "# mine\nmusic = off\n\n# how it shows\ndisplay =window\ndata = /srv/d\nfuture-key = 7\n"},
        {"vsync = on\r\n  display\t:  window  \r\n", true, "vsync = on\r\n  display\t:  fullscreen  \r\n"},
        {"display = window\ndisplay = window\n", true, "display = window\ndisplay = fullscreen\n"},
        {"# mine\nmusic = off\n\n[later]\ndisplay = x\n", false,
         "# mine\nmusic = off\ndisplay = window\n\n[later]\ndisplay = x\n"},
        {"[later]\ndisplay = x\n", false, "display = window\n[later]\ndisplay = x\n"},
        {"music = off", false, "music = off\ndisplay = window\n"},
        {"", false, "display = window\n"},
        {"music = off\n\n[keys]\n# mine\njump =  Space , W\nleave=Q\nfire = F\n", false,
         "music = off\ndisplay = window\n\n[keys]\n# mine\njump =  Space , W\nleave=Q\nfire = F\n"},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.before);
        writeini(c.before);
        tsettingsstore store(file.string(), errlog);
        ASSERT_EQ(store.status(), tsettingsread::ok);
        store.rememberfullscreen(c.fullscreen);
        EXPECT_EQ(slurp(file), c.after);
    }
    // What another version wrote is said to be skipped; nothing is wrong.
    std::istringstream told(errors());
    // The log holds the messages of all the cases together; lines such as future-key or [later]
    // may be mentioned, but only as skipped.
    for (std::string line; std::getline(told, line);)
        EXPECT_TRUE(line.ends_with("; skipped")) << line;
}

TEST_F(SettingsTest, ANewFileGetsThePermissionsTheUmaskAllows) {
    // umask can only be read by setting it, so the old mask is taken here and put back at the end.
    const mode_t keep = umask(0);
    // The mode expected is 0666 without the bits of the mask: 022 leaves 0644, 077 leaves 0600 and
    // 002 leaves 0664.
    for (const auto& [mask, mode] : std::vector<std::pair<mode_t, mode_t>>{{022, 0644}, {077, 0600}, {002, 0664}}) {
        SCOPED_TRACE(mask);
        umask(mask);
        // The first round makes the file and the second saves over it; the mode must be the same
        // both times.
        for (const bool exists : {false, true}) {
            if (!exists)
                fs::remove(file);
            tsettingsstore store(file.string(), errlog);
            // Asks for the opposite of the saved mode, because switching to the mode already saved
            // writes nothing.
            store.rememberfullscreen(!store.saved().fullscreen);
            struct stat st{};
            ASSERT_EQ(stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, mode) << exists;
        }
    }
    umask(keep);
}

TEST_F(SettingsTest, ThePlayersOwnFilesBesideTheSettingsAreNeverTouched) {
    writeini("display = fullscreen\n");
    const fs::path folder = file.parent_path();
    // A backup, a numbered copy, and six letters and digits as a temporary file of any program has.
    const std::vector<std::string> theirs = {"dorvel.ini.backup", "dorvel.ini.orig01", "dorvel.ini.Ab3dE9",
                                             "dorvel.ini.new-Ab3dE9"};
    for (const std::string& n : theirs)
        spit(folder / n, "mine: " + n);
    tsettingsstore store(file.string(), errlog);
    store.rememberfullscreen(false);
    store.rememberfullscreen(true);
    std::vector<std::string> left;
    // The full listing catches both a file of the player's that is gone and a temporary file left
    // over. It is sorted because a folder is listed in no fixed order.
    for (const auto& e : fs::directory_iterator(folder))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = theirs;
    expected.push_back("dorvel.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    for (const std::string& n : theirs)
        EXPECT_EQ(slurp(folder / n), "mine: " + n);
    EXPECT_EQ(errors(), "");
}

TEST_F(SettingsTest, APrivateSettingsFileStaysPrivateAcrossSaves) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}}) {
        SCOPED_TRACE(mode);
        writeini("display = fullscreen\n");
        // chmod sets the mode exactly, whatever the umask was when the file was written.
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        tsettingsstore store(file.string(), errlog);
        store.rememberfullscreen(false);
        struct stat st{};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        // The save must carry over the old file's mode. Under a umask of 022 a file made afresh
        // would get 0644 and open a 0600 file to everyone.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(slurp(file), "display = window\n");
    }
}

TEST_F(SettingsTest, WhatAnotherVersionWroteIsSkippedAndSaidOnceAtTheStart) {
    writeini("colour-scheme = blue\ndisplay = fullscreen\n[keys]\njupm = Space\njump = Up\n"
             "[from-a-later-version]\nfoo = bar\n");
    {
        tsettingsstore store(file.string(), errlog);
        EXPECT_EQ(store.status(), tsettingsread::ok);
        // The unknown action jupm is kept beside jump, although it is reported as skipped.
        EXPECT_EQ(store.saved().keys.size(), 2u);
        const std::string told = errors();
        EXPECT_NE(told.find("line 1: 'colour-scheme' is no setting of this version; skipped"), std::string::npos) << told;
        EXPECT_NE(told.find("line 4: 'jupm' is no action of [keys]; skipped"), std::string::npos) << told;
        EXPECT_NE(told.find("line 6: the section [from-a-later-version] is not one of this version; skipped"),
                  std::string::npos)
            << told;
        // One message for the unknown section as a whole; the foo line inside it gets none of its
        // own.
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 3) << told;
        // Skipped lines are no errors: the file is still saved, as written, and nothing is said again.
        store.rememberfullscreen(false);
        EXPECT_EQ(errors(), told);
    }
    EXPECT_EQ(slurp(file), "colour-scheme = blue\ndisplay = window\n[keys]\njupm = Space\njump = Up\n"
                           "[from-a-later-version]\nfoo = bar\n");
}

TEST_F(SettingsTest, AHugeFileIsRefusedWithoutBeingReadIn) {
    // 8 GiB of nothing, sparse on disk: a reader that took it whole would need the memory.
    fs::create_directories(file.parent_path());
    spit(file, "display = window\n");
    // Growing the file this way adds zero bytes that need no disk space. The wide type is needed
    // because 8 << 30 does not fit in 32 bits.
    fs::resize_file(file, std::uintmax_t{8} << 30);
    tsettings s;
    std::string why;
    EXPECT_EQ(readsettings(file.string(), s, why), tsettingsread::broken);
    EXPECT_NE(why.find("too large"), std::string::npos) << why;
    // The first line is a good setting, yet nothing of a refused file applies: fullscreen stays
    // on.
    EXPECT_EQ(s, tsettings{});
}

TEST_F(SettingsTest, SwitchingTheDisplayKeepsTheOtherSavedSettings) {
    // There is no display line yet, so the first switch adds one and the second changes it.
    writeini("music = off\nsound-volume = 30\n");
    tsettingsstore store(file.string(), errlog);
    store.rememberfullscreen(false);
    tsettings back;
    std::string why;
    ASSERT_EQ(readsettings(file.string(), back, why), tsettingsread::ok);
    EXPECT_FALSE(back.fullscreen);
    EXPECT_FALSE(back.music);
    EXPECT_EQ(back.soundvolume, 30);
    store.rememberfullscreen(true);
    ASSERT_EQ(readsettings(file.string(), back, why), tsettingsread::ok);
    EXPECT_TRUE(back.fullscreen);
    EXPECT_EQ(errors(), "");
}

TEST_F(SettingsTest, SwitchingToTheModeAlreadySavedLeavesTheFileAsItIs) {
    // Written without spaces, so that a file put into another layout would show.
    writeini("display=window\n");
    tsettingsstore store(file.string(), errlog);
    store.rememberfullscreen(false);
    EXPECT_EQ(slurp(file), "display=window\n");
}

TEST_F(SettingsTest, WriteReplacesTheFileThroughARenameAndLeavesNoTemporaryFile) {
    writeini("display = window\n");
    struct stat before{};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    // A reader that opened the old file keeps reading the old text: the new one is a new file.
    std::ifstream reader(file, std::ios::binary);
    tsettings s;
    s.musicvolume = 12;
    std::string why;
    ASSERT_TRUE(writesettings(file.string(), s, why)) << why;
    std::stringstream old;
    old << reader.rdbuf();
    EXPECT_EQ(old.str(), "display = window\n");
    struct stat after{};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // The reader still holds the old file open, so its inode number cannot have been given to the
    // new one.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(slurp(file), formatsettings(s));
    int entries = 0;
    // A temporary file left in the same folder would show up as a second entry.
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
        ++entries;
        EXPECT_EQ(e.path().filename(), "dorvel.ini");
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(SettingsTest, AWriteThatFailsLeavesNoTemporaryFileBehind) {
    fs::create_directories(file);  // a folder where the file should go: the rename is refused
    std::string why;
    EXPECT_FALSE(writesettings(file.string(), tsettings{}, why));
    // The message must name the file, so the player knows which one could not be written.
    EXPECT_NE(why.find(file.string()), std::string::npos) << why;
    int entries = 0;
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
        ++entries;
        EXPECT_EQ(e.path(), file);
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(SettingsTest, ASettingsFileThatLinksElsewhereIsWrittenWhereItLives) {
    fs::create_directories(dir / "dotfiles");
    spit(dir / "dotfiles" / "dorvel.ini", "display = fullscreen\n");
    fs::create_directories(file.parent_path());
    fs::create_symlink(dir / "dotfiles" / "dorvel.ini", file);
    tsettingsstore store(file.string(), errlog);
    store.rememberfullscreen(false);
    // A rename onto the link itself would put a plain file in its place and leave the real file
    // with the old text. The save therefore has to follow the link first.
    EXPECT_TRUE(fs::is_symlink(file));
    tsettings back;
    std::string why;
    ASSERT_EQ(readsettings((dir / "dotfiles" / "dorvel.ini").string(), back, why), tsettingsread::ok);
    EXPECT_FALSE(back.fullscreen);
}

TEST_F(SettingsTest, UnwritableFolderIsToldOnceAndNothingElseHappens) {
    // A plain file where the folder should be: no user, not even root, can make the folder.
    spit(dir / "notafolder", "x");
    const fs::path blocked = dir / "notafolder" / "dorvel" / "dorvel.ini";
    tsettingsstore store(blocked.string(), errlog);
    // The lookup fails on a parent that is no folder, which still counts as missing and not as a
    // broken file.
    EXPECT_EQ(store.status(), tsettingsread::missing);
    store.rememberfullscreen(false);
    store.rememberfullscreen(true);
    store.rememberfullscreen(false);
    const std::string err = errors();
    // Every one of the three switches fails, but only the first says so.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("cannot save the settings"), std::string::npos) << err;
    EXPECT_EQ(slurp(dir / "notafolder"), "x");
}

TEST_F(SettingsTest, TheCommandLineWinsOverTheFileOptionByOption) {
    // This local hides the fixture's path of the same name; the test touches no disk.
    tsettings file;
    file.fullscreen = false;
    file.vsync = false;
    file.music = false;
    file.musicvolume = 10;
    file.data = "/from/file";
    file.scale = tscale::integer;

    // Options that were not given change nothing.
    EXPECT_EQ(withoptions(file, toptions{}), file);

    toptions o;
    o.fullscreen = true;
    o.sound = false;
    // Zero is a value like any other. The merge must ask whether the option was given, not whether
    // it is nonzero, or the default would win here.
    o.soundvolume = 0;
    o.data = "/from/command/line";
    const tsettings s = withoptions(file, o);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_FALSE(s.vsync);       // from the file
    EXPECT_FALSE(s.music);       // from the file
    EXPECT_FALSE(s.sound);
    EXPECT_EQ(s.musicvolume, 10);
    EXPECT_EQ(s.soundvolume, 0);
    EXPECT_EQ(s.data, "/from/command/line");
    EXPECT_EQ(s.scale, tscale::integer);  // from the file
    o.scale = tscale::sharp;
    EXPECT_EQ(withoptions(file, o).scale, tscale::sharp);
}

// Runs `work` in a child process as the unprivileged user "nobody" (the tests run as root, whom no
// permission stops); what it found wrong, or "" when nothing was.
std::string asnobody(const std::function<std::string()>& work) {
    // The pipe brings the child's findings back, since a failed check inside the child would not
    // reach the test's result in this process.
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    // Giving up root cannot be undone, so it happens in a child and the tests after this one keep
    // their rights.
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        const passwd* nobody = getpwnam("nobody");
        // The order matters: the extra groups and the group id go first, because after the user id
        // has changed the process may no longer change them. Real, effective and saved ids are all
        // set, so no way back to root remains.
        std::string said = nobody == nullptr || setgroups(0, nullptr) != 0 ||
                                   setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
                                   setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0
                               ? "cannot become nobody"
                               : work();
        if (!said.empty() && write(out[1], said.data(), said.size()) < 0)
            _exit(2);
        // _exit skips the clean-up and the buffered output that the child inherited from the test
        // program.
        _exit(0);
    }
    // As long as this process holds a writing end, read would never see the end of the pipe.
    close(out[1]);
    std::string said;
    char buffer[256];
    // Reads to the end before waiting for the child. With waitpid first, a text larger than the
    // pipe's buffer would block both processes.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that crashed may have sent nothing, which would look like success; the added text
    // makes the result non-empty.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        said += " (the child ended badly)";
    return said;
}

TEST_F(SettingsTest, AFileThatCannotBeReadIsToldAndNeverTakenForMissing) {
    // The player's file is there, but its folder cannot be searched by the player: the file is
    // not missing, its settings are not silently replaced by the defaults, and Alt+Enter does not
    // try to make a new file in its place.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    const std::string text = "display = window\nmusic = off\n";
    writeini(text);
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // mkdtemp makes the folder for its owner alone, so nobody could not even get as far as the
    // settings folder.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chown(file.parent_path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // Read and write without search permission: the player owns the folder but cannot reach a file
    // inside it.
    ASSERT_EQ(chmod(file.parent_path().c_str(), 0600), 0);
    const std::string ini = file.string();
    EXPECT_EQ(asnobody([&]() -> std::string {
                  // The child keeps a log of its own, compares it here and sends back only what
                  // differs.
                  std::FILE* err = std::tmpfile();
                  std::string found;
                  {
                      tsettingsstore store(ini, err);
                      if (store.status() != tsettingsread::broken)
                          found += "not told as a file that cannot be read; ";
                      store.rememberfullscreen(true);
                      store.rememberfullscreen(false);
                  }
                  std::rewind(err);
                  std::string told;
                  for (int c; (c = std::fgetc(err)) != EOF;)
                      told += static_cast<char>(c);
                  std::fclose(err);
                  // The first line comes when the store is built and the second from the first
                  // switch; the second switch adds nothing.
                  const std::vector<std::string> want = {"dorvel: " + ini + ": cannot be read: Permission denied; using the default settings",
                                                         "dorvel: the display mode is not saved: " + ini + " cannot be read"};
                  std::string expected;
                  for (const std::string& w : want)
                      expected += w + "\n";
                  if (told != expected)
                      found += "told:\n" + told;
                  return found;
              }),
              "");
    ASSERT_EQ(chmod(file.parent_path().c_str(), 0700), 0);
    // Checked as root again: the two switches left the player's text alone.
    EXPECT_EQ(slurp(file), text);
}

TEST_F(SettingsTest, ANewFileIsMadeOnlyWhereNoFileIsAndItsFoldersArePrivate) {
    // With this mask, folders made in the ordinary way would get 0755, so the 0700 below has to be
    // asked for by the store itself.
    const mode_t keep = umask(022);
    file = dir / "config" / "dorvel" / "dorvel.ini";
    tsettingsstore store(file.string(), errlog);
    EXPECT_EQ(store.status(), tsettingsread::missing);
    store.rememberfullscreen(false);
    // After the first save the file counts as present and good, no longer as missing.
    EXPECT_EQ(store.status(), tsettingsread::ok);
    for (const fs::path& folder : {dir / "config", dir / "config" / "dorvel"}) {
        struct stat st{};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
    // A file that appeared since the game looked is never replaced by a new one.
    bool taken = false;
    std::string why;
    // taken tells a file that is already there from other failures, for which why has the reason.
    EXPECT_FALSE(createsettingsfile(file.string(), "display = fullscreen\n", taken, why));
    EXPECT_TRUE(taken) << why;
    tsettings back;
    ASSERT_EQ(readsettings(file.string(), back, why), tsettingsread::ok) << why;
    // The file still says window, as the store saved it, and not the fullscreen of the refused
    // text.
    EXPECT_FALSE(back.fullscreen);
    EXPECT_EQ(errors(), "");
    umask(keep);
}

TEST_F(SettingsTest, LinesAfterAnEmptySectionHeaderAreSkippedAsSaid) {
    writeini("music = off\n[]\nmusic = on\nvsync = off\n");
    tsettingsstore store(file.string(), errlog);
    EXPECT_FALSE(store.saved().music);
    EXPECT_TRUE(store.saved().vsync);
    EXPECT_NE(errors().find("line 2: the section [] is not one of this version; skipped"), std::string::npos) << errors();
    store.rememberfullscreen(false);
    // The new line goes above the header; below it, the next reading would skip it.
    EXPECT_EQ(slurp(file), "music = off\ndisplay = window\n[]\nmusic = on\nvsync = off\n");
}

} // namespace
