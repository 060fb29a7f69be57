// The player's settings file: reading it line by line, changing a value in place, writing it
// atomically, and the command line on top.
#include "shell/settings.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>

#include <pwd.h>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t maxfilebytes = 64 * 1024;  // far more than the file ever needs
constexpr const char* displaykey = "display";
constexpr const char* keyssection = "keys";
constexpr std::string_view utf8mark = "\xEF\xBB\xBF";  // editors may start a file with it
constexpr std::size_t tempsuffix = 6;              // mkstemp's XXXXXX

// One line of the file, as positions in its text.
struct tline {
    enum class kind { blank, section, pair, bad };
    int number = 0;
    std::size_t begin = 0, end = 0;  // the line without its line break (nor a \r before it)
    bool lastbreak = true;           // the line ends with a line break
    kind what = kind::blank;
    std::string section;             // the section it is in; empty before the first header
    std::string key;
    std::size_t valuebegin = 0, valueend = 0;
    std::string why;                 // what is wrong with a bad line
};

bool blank(char c) { return c == ' ' || c == '\t'; }

// Narrows [b, e) of `text` to leave out blanks on either side.
void trim(const std::string& text, std::size_t& b, std::size_t& e) {
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
}

std::vector<tline> scanlines(const std::string& text) {
    std::vector<tline> lines;
    std::string section;
    std::size_t pos = text.compare(0, utf8mark.size(), utf8mark) == 0 ? utf8mark.size() : 0;
    for (int number = 1; pos < text.size(); ++number) {
        tline l;
        l.number = number;
        l.begin = pos;
        std::size_t br = text.find('\n', pos);
        l.lastbreak = br != std::string::npos;
        if (!l.lastbreak)
            br = text.size();
        pos = br + 1;
        l.end = br > l.begin && text[br - 1] == '\r' ? br - 1 : br;
        std::size_t b = l.begin, e = l.end;
        trim(text, b, e);
        l.section = section;
        if (text.find('\0', l.begin) < l.end) {
            l.what = tline::kind::bad;
            l.why = "holds a NUL byte";
        } else if (b == e || text[b] == '#' || text[b] == ';') {
            l.what = tline::kind::blank;
        } else if (text[b] == '[') {
            if (text[e - 1] != ']') {
                l.what = tline::kind::bad;
                l.why = "a section header without its closing ']'";
            } else {
                std::size_t nb = b + 1, ne = e - 1;
                trim(text, nb, ne);
                section = text.substr(nb, ne - nb);
                l.section = section;
                l.what = tline::kind::section;
            }
        } else {
            std::size_t sep = b;
            while (sep < e && text[sep] != '=' && text[sep] != ':')
                ++sep;
            std::size_t kb = b, ke = sep;
            trim(text, kb, ke);
            if (sep == e) {
                l.what = tline::kind::bad;
                l.why = "not a setting: no '='";
            } else if (kb == ke) {
                l.what = tline::kind::bad;
                l.why = "no name before the '" + std::string(1, text[sep]) + "'";
            } else {
                l.what = tline::kind::pair;
                l.key = text.substr(kb, ke - kb);
                l.valuebegin = sep + 1;
                l.valueend = e;
                trim(text, l.valuebegin, l.valueend);
            }
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

bool parseonoff(const std::string& v, bool& out) {
    for (const char* on : {"on", "yes", "true", "1"})
        if (strcasecmp(v.c_str(), on) == 0)
            return out = true, true;
    for (const char* off : {"off", "no", "false", "0"})
        if (strcasecmp(v.c_str(), off) == 0)
            return out = false, true;
    return false;
}

bool parsevolume(const std::string& v, int& out) {
    const char* end = v.data() + v.size();
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), end, n);
    if (ec != std::errc{} || p != end || v.empty() || n < 0 || n > 100)
        return false;
    out = n;
    return true;
}

// One setting of the game's own section: applied, or the reason it cannot be. Keys the game does not
// know are skipped.
std::string apply(tsettings& s, const std::string& name, const std::string& value) {
    bool ok = true;
    if (name == displaykey) {
        if (strcasecmp(value.c_str(), "fullscreen") == 0)
            s.fullscreen = true;
        else if (strcasecmp(value.c_str(), "window") == 0)
            s.fullscreen = false;
        else
            ok = false;
    } else if (name == "vsync") {
        ok = parseonoff(value, s.vsync);
    } else if (name == "music") {
        ok = parseonoff(value, s.music);
    } else if (name == "sound") {
        ok = parseonoff(value, s.sound);
    } else if (name == "music-volume") {
        ok = parsevolume(value, s.musicvolume);
    } else if (name == "sound-volume") {
        ok = parsevolume(value, s.soundvolume);
    } else if (name == "scale") {
        ok = parsescale(value, s.scale);
    } else if (name == "data") {
        // Any folder the system can name; one longer than that could never be opened.
        if (value.size() >= PATH_MAX)
            return "the folder for data is longer than the system allows (" + std::to_string(PATH_MAX - 1) +
                   " bytes)";
        s.data = value;
    }
    if (ok)
        return {};
    return "bad value '" + value + "' for " + name;
}

// The permissions a new file gets: everything the umask lets through, as for any file a program makes.
mode_t newfilemode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new file beside `target`, open for writing; closed and removed when it goes unless it was
// renamed over the target.
class tempfile {
public:
    explicit tempfile(const fs::path& target) : path_(target.string() + ".XXXXXX") {
        fd_ = mkstemp(path_.data());
        made_ = fd_ >= 0;
    }
    ~tempfile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (made_ && !renamed_)
            ::unlink(path_.c_str());
    }
    tempfile(const tempfile&) = delete;
    tempfile& operator=(const tempfile&) = delete;

    bool made() const { return made_; }
    bool write(const std::string& text) {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // On disk in full, closed, then renamed over the target in one step. mkstemp made the file
    // private; it gets the permissions of any new file first.
    bool commit(const fs::path& target) {
        bool ok = fchmod(fd_, newfilemode()) == 0 && fsync(fd_) == 0;
        ok = ::close(std::exchange(fd_, -1)) == 0 && ok;
        renamed_ = ok && std::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool made_ = false;
    bool renamed_ = false;
};

// The rename is on disk only once the folder is: without this a crash soon after a save can bring
// back the old file, or none. A file system that cannot sync folders is no error.
bool syncfolder(const fs::path& folder, std::string& why) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = folder.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    if (!ok)
        why = folder.string() + ": " + std::strerror(errno);
    ::close(fd);
    return ok;
}

// Temporary files a game killed in the middle of a save left beside `target`: its name, a dot and
// mkstemp's six letters and digits.
void removestaletemporaries(const fs::path& target) {
    const std::string prefix = target.filename().string() + ".";
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + tempsuffix || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored) && !it->is_symlink(ignored))
            fs::remove(it->path(), ignored);
    }
}

std::string homedir() {
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0')
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return {};
}

} // namespace

std::string settingspath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const std::string home = homedir();
        if (home.empty())
            return {};
        base = fs::path(home) / ".config";
    }
    return (base / "dorvel" / "dorvel.ini").string();
}

tsettingsfile readsettingsfile(const std::string& path) {
    tsettingsfile file;
    auto wholefile = [&](const std::string& why) {
        file.status = tsettingsread::broken;
        file.errors = {why + "; using the default settings"};
        file.text.clear();
        return file;
    };
    std::error_code ec;
    if (path.empty() || (!fs::exists(path, ec) && !fs::is_symlink(path, ec)))
        return file;
    // A folder, a pipe or a device is no settings file (and reading a pipe would wait forever).
    if (!fs::is_regular_file(path, ec))
        return wholefile("not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return wholefile(std::string("cannot be read: ") + std::strerror(errno));
    file.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return wholefile("cannot be read");
    if (file.text.size() > maxfilebytes)
        return wholefile("too large");
    for (const tline& l : scanlines(file.text)) {
        std::string why = l.why;
        const std::string value = file.text.substr(l.valuebegin, l.valueend - l.valuebegin);
        if (l.what == tline::kind::pair && l.section.empty())
            why = apply(file.settings, l.key, value);
        else if (l.what == tline::kind::pair && l.section == keyssection)
            file.settings.keys.emplace_back(l.key, value);
        if (!why.empty())
            file.errors.push_back("line " + std::to_string(l.number) + ": " + why);
    }
    file.status = file.errors.empty() ? tsettingsread::ok : tsettingsread::broken;
    return file;
}

tsettingsread readsettings(const std::string& path, tsettings& settings, std::string& why) {
    const tsettingsfile file = readsettingsfile(path);
    settings = file.settings;
    why.clear();
    for (const std::string& e : file.errors)
        why += (why.empty() ? "" : "; ") + e;
    return file.status;
}

std::string formatsettings(const tsettings& s) {
    auto onoff = [](bool b) { return b ? "on" : "off"; };
    std::ostringstream out;
    out << "# Dorvel settings. Alt+Enter changes the display line; options on the command line win\n"
           "# over this file for one run.\n"
        << "\n# fullscreen or window\n"
        << displaykey << " = " << (s.fullscreen ? "fullscreen" : "window") << "\n"
        << "# on or off\n"
        << "vsync = " << onoff(s.vsync) << "\n"
        << "music = " << onoff(s.music) << "\n"
        << "sound = " << onoff(s.sound) << "\n"
        << "# 0 to 100 per cent\n"
        << "music-volume = " << s.musicvolume << "\n"
        << "sound-volume = " << s.soundvolume << "\n"
        << "# sharp (even pixels), pixel (a plain nearest-neighbour stretch) or integer (whole multiples)\n"
        << "scale = " << scalename(s.scale) << "\n"
        << "# the folder that holds Dorvel.stf and Extras.stf; empty: the working directory\n"
        << "data = " << s.data << "\n";
    if (!s.keys.empty()) {
        out << "\n# the keys of the game's actions, by SDL's key names\n[" << keyssection << "]\n";
        for (const auto& [action, names] : s.keys)
            out << action << " = " << names << "\n";
    }
    return out.str();
}

std::string withdisplay(const std::string& text, bool fullscreen) {
    const std::string value = fullscreen ? "fullscreen" : "window";
    const std::vector<tline> lines = scanlines(text);
    auto mine = [](const tline& l) { return l.what == tline::kind::pair && l.section.empty(); };
    // The line in force is the last one.
    for (auto l = lines.rbegin(); l != lines.rend(); ++l)
        if (mine(*l) && l->key == displaykey)
            return text.substr(0, l->valuebegin) + value + text.substr(l->valueend);
    // A new line, after the game's last setting; else before the first section; else at the end.
    const std::string br = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string added = std::string(displaykey) + " = " + value + br;
    auto last = std::find_if(lines.rbegin(), lines.rend(), mine);
    if (last != lines.rend()) {
        if (!last->lastbreak)
            return text + br + added;
        const std::size_t after = text.find('\n', last->end) + 1;
        return text.substr(0, after) + added + text.substr(after);
    }
    auto header = std::find_if(lines.begin(), lines.end(), [](const tline& l) { return l.what == tline::kind::section; });
    if (header != lines.end())
        return text.substr(0, header->begin) + added + text.substr(header->begin);
    if (!text.empty() && text.back() != '\n')
        return text + br + added;
    return text + added;
}

bool writesettingstext(const std::string& path, const std::string& text, std::string& why) {
    if (path.empty()) {
        why = "no home folder";
        return false;
    }
    fs::path target(path);
    std::error_code ec;
    // A settings file that links elsewhere (a dotfiles folder) is replaced where it really lives.
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec)
            target = real;
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        why = target.parent_path().string() + ": " + ec.message();
        return false;
    }
    removestaletemporaries(target);
    tempfile temp(target);
    if (!temp.made()) {
        why = target.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    if (!temp.write(text) || !temp.commit(target)) {
        why = target.string() + ": " + std::strerror(errno);
        return false;
    }
    return syncfolder(target.parent_path(), why);
}

bool writesettings(const std::string& path, const tsettings& settings, std::string& why) {
    return writesettingstext(path, formatsettings(settings), why);
}

tsettings withoptions(tsettings s, const toptions& o) {
    if (o.fullscreen)
        s.fullscreen = *o.fullscreen;
    if (o.vsync)
        s.vsync = *o.vsync;
    if (o.music)
        s.music = *o.music;
    if (o.sound)
        s.sound = *o.sound;
    if (o.musicvolume)
        s.musicvolume = *o.musicvolume;
    if (o.soundvolume)
        s.soundvolume = *o.soundvolume;
    if (o.data)
        s.data = *o.data;
    if (o.scale)
        s.scale = *o.scale;
    return s;
}

tsettingsstore::tsettingsstore(std::string path, std::FILE* err) : path_(std::move(path)), err_(err) {
    const tsettingsfile file = readsettingsfile(path_);
    status_ = file.status;
    saved_ = file.settings;
    if (err_ != nullptr)
        for (const std::string& e : file.errors)
            std::fprintf(err_, "dorvel: %s: %s\n", path_.c_str(), e.c_str());
}

void tsettingsstore::tellonce(bool& told, const std::string& what) {
    if (!told && err_ != nullptr)
        std::fprintf(err_, "dorvel: %s\n", what.c_str());
    told = true;
}

void tsettingsstore::rememberfullscreen(bool fullscreen) {
    // The file as it is now: the player may have edited it while the game ran.
    const tsettingsfile now = readsettingsfile(path_);
    if (now.status == tsettingsread::broken) {
        tellonce(toldbroken_, "the display mode is not saved: " + path_ + " has lines the game cannot read");
        return;
    }
    std::string text;
    if (now.status == tsettingsread::missing) {
        tsettings fresh = now.settings;
        fresh.fullscreen = fullscreen;
        text = formatsettings(fresh);
    } else if (now.settings.fullscreen != fullscreen) {
        text = withdisplay(now.text, fullscreen);
    } else {
        saved_.fullscreen = fullscreen;
        return;  // the file says so already
    }
    std::string why;
    if (!writesettingstext(path_, text, why)) {
        tellonce(toldwritefailure_, "cannot save the settings: " + why);
        return;
    }
    saved_.fullscreen = fullscreen;
    status_ = tsettingsread::ok;
}
