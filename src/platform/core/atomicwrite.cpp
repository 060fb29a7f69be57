// Whole files under their names: an unnamed (or own-named) temporary in the target's folder, synced,
// then linked or renamed into place, and the folder synced. In the browser, where files have neither
// O_TMPFILE nor hard links, always a named temporary that is renamed, and the page is told.
#include "platform/core/atomicwrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/core/page.h"

namespace plat {
namespace {

std::string folderof(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// A name beside `target` that is the game's own: "<target>.new-" and six random letters and digits.
std::string newname(const std::string& target) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<size_t> any(0, sizeof letters - 2);
    std::string name = target + ".new-";
    for (int i = 0; i < 6; ++i)
        name += letters[any(pick)];
    return name;
}

// A new file under a fresh name beside `target`; -1 with errno set when none could be made.
int opennew(const std::string& target, std::string& made) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = newname(target);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            made = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// A rename or link reaches the disk only with its folder: without this a crash soon after can bring
// back the old file, or none. A file system that cannot sync folders is no error.
bool syncfolder(const std::string& folder, std::string& why) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = failed("cannot open the folder " + folder);
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    if (!ok)
        why = failed("cannot sync the folder " + folder);
    ::close(fd);
    return ok;
}

} // namespace

std::unique_ptr<AtomicFile> AtomicFile::create(const std::string& target, Naming naming, std::string& why) {
    std::unique_ptr<AtomicFile> f(new AtomicFile(target, naming));
    return f->open({}, why) ? std::move(f) : nullptr;
}

std::unique_ptr<AtomicFile> AtomicFile::createnamed(const std::string& target, const std::string& temporary,
                                                    std::string& why) {
    std::unique_ptr<AtomicFile> f(new AtomicFile(target, Naming::replace));
    return f->open(temporary, why) ? std::move(f) : nullptr;
}

bool AtomicFile::open(const std::string& named, std::string& why) {
    if (!named.empty()) {
        fd_ = ::open(named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            why = errno == EEXIST ? "already exists" : std::strerror(errno);
            return false;
        }
        temporary_ = named;
    } else {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
        fd_ = ::open(folderof(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
        if (fd_ < 0)
            fd_ = opennew(target_, temporary_);
        if (fd_ < 0) {
            why = failed("cannot make a new file beside " + target_);
            return false;
        }
    }
    // A replacement is no more open to others than what it replaces.
    struct stat old {};
    if (naming_ == Naming::replace && ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(fd_, old.st_mode & 07777) != 0) {
        why = failed("cannot keep the permissions of " + target_);
        return false;
    }
    return true;
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!done_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

bool AtomicFile::write(const void* data, size_t n, std::string& why) {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            why = failed("cannot write " + (temporary_.empty() ? target_ : temporary_));
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool AtomicFile::sync(std::string& why) {
    if (::fsync(fd_) != 0) {
        why = failed("cannot write " + (temporary_.empty() ? target_ : temporary_));
        return false;
    }
    return true;
}

bool AtomicFile::commit(std::string& why) {
    if (!sync(why))
        return false;
    bool named = false;
    if (temporary_.empty()) {
        // An unnamed file gets its name through /proc: directly when nothing may be replaced (a link
        // never replaces), else under a name of our own that is then renamed over the target.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (naming_ == Naming::fresh) {
            named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0;
        } else {
            for (int attempt = 0; attempt < 100 && !named; ++attempt) {
                const std::string name = newname(target_);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    temporary_ = name;
                    named = true;
                } else if (errno != EEXIST) {
                    break;
                }
            }
            if (named)
                named = ::rename(temporary_.c_str(), target_.c_str()) == 0;
        }
    } else if (naming_ == Naming::fresh) {
#ifdef __EMSCRIPTEN__
        // No hard links: a rename when the name is free. The page runs the game on one thread and
        // nothing else writes to its file system, so the name is still free when the rename comes.
        struct stat existing {};
        if (::lstat(target_.c_str(), &existing) == 0)
            errno = EEXIST;
        else
            named = ::rename(temporary_.c_str(), target_.c_str()) == 0;
#else
        named = ::link(temporary_.c_str(), target_.c_str()) == 0 && ::unlink(temporary_.c_str()) == 0;
#endif
    } else {
        named = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    }
    if (!named) {
        taken_ = errno == EEXIST;
        why = taken_ ? target_ + " already exists" : failed("cannot save " + target_);
        return false;
    }
    taken_ = false;
    done_ = true;
    ::close(fd_);
    fd_ = -1;
    if (!syncfolder(folderof(target_), why))
        return false;
    // In the browser the file is only in memory until the page writes its folder to IndexedDB.
    pagesaved();
    return true;
}

void AtomicFile::keep() {
    done_ = true;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool writeatomically(const std::string& target, const std::string& text, AtomicFile::Naming naming,
                     std::string& why) {
    const std::unique_ptr<AtomicFile> f = AtomicFile::create(target, naming, why);
    return f && f->write(text, why) && f->commit(why);
}

} // namespace plat
