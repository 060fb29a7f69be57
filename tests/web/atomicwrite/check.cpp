// The atomic write on emscripten's file system, run under node: there it has neither O_TMPFILE nor
// hard links, so every file goes through a named temporary and a rename. Checks what the game relies
// on: a replacement takes the target's name whole, a fresh name is never taken from an existing file
// (and says so), giving up leaves no temporary, and nothing but the targets is left in the folder.
// Prints one line a check and "N passed, N failed"; exits 1 on any failure.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/atomicwrite.h"

namespace {

int passed = 0, failed = 0;

void check(const char* what, bool ok, const std::string& detail = {}) {
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what, ok || detail.empty() ? "" : ": ", ok ? "" : detail.c_str());
    ++(ok ? passed : failed);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> folder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names)
        s += (s.empty() ? "" : " ") + n;
    return s;
}

} // namespace

int main() {
    using plat::AtomicFile;
    const std::string dir = "/home/web_user/.config/dorvel";
    mkdir("/home/web_user/.config", 0777);
    mkdir(dir.c_str(), 0777);
    const std::string ini = dir + "/dorvel.ini";
    std::string why;

    check("a new file is written whole", plat::writeatomically(ini, "display = window\n", AtomicFile::Naming::replace, why) &&
                                             slurp(ini) == "display = window\n", why);
    check("a replacement takes the name", plat::writeatomically(ini, "display = fullscreen\n", AtomicFile::Naming::replace, why) &&
                                              slurp(ini) == "display = fullscreen\n", why);

    {
        auto f = AtomicFile::create(ini, AtomicFile::Naming::replace, why);
        check("until the commit the target holds the old file",
              f && f->write("half", why) && slurp(ini) == "display = fullscreen\n", why);
    }
    check("giving up leaves no temporary", folder(dir) == std::vector<std::string>{"dorvel.ini"}, joined(folder(dir)));

    const std::string shot = dir + "/shot.png";
    check("a fresh name that is free is taken",
          plat::writeatomically(shot, "first", AtomicFile::Naming::fresh, why) && slurp(shot) == "first", why);
    {
        auto f = AtomicFile::create(shot, AtomicFile::Naming::fresh, why);
        const bool refused = f && f->write("second", why) && !f->commit(why);
        check("a fresh name is never taken from an existing file",
              refused && f->taken() && slurp(shot) == "first", why);
        f->retarget(dir + "/shot-2.png");
        check("retargeted, it takes the next name", f->commit(why) && slurp(dir + "/shot-2.png") == "second", why);
    }
    const std::vector<std::string> expected{"dorvel.ini", "shot-2.png", "shot.png"};
    std::vector<std::string> left = folder(dir);
    std::sort(left.begin(), left.end());
    check("nothing but the targets is left", left == expected, joined(left));

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
