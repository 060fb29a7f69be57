// Whole files under their names: an unnamed (or own-named) temporary beside the file it becomes,
// given the old file's permissions, group and attributes, synced, then linked or renamed into place,
// and the folder synced. Each step has a way that works where the usual one is missing: no /proc, no
// hard links (FAT, exFAT, many network mounts), no rename that refuses to replace. In the browser,
// where files have neither O_TMPFILE nor hard links, always a named temporary that is renamed, and
// the page is told.
#include "platform/core/atomicwrite.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "platform/core/page.h"

namespace plat {
namespace {

constexpr int maxlinks = 40;  // symbolic links followed in a row before the target counts as a loop

std::string folderof(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Where `path` really lives when it is a symbolic link (or a chain of them): the file the link
// leads to, which may not exist yet. The path itself when it is no link. Empty, with errno set, on a
// loop or a link that cannot be read.
std::string resolved(std::string path) {
    for (int hop = 0; hop < maxlinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> to(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) >= to.size()) {
            errno = ENAMETOOLONG;
            return {};
        }
        const std::string link(to.data(), static_cast<size_t>(n));
        path = link[0] == '/' ? link : folderof(path) + "/" + link;
    }
    errno = ELOOP;
    return {};
}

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
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            made = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Copies the whole of `from` to the start of `to`, which ends where `from` ends; false with errno set.
bool copyall(int from, int to) {
    std::vector<char> buffer(64 * 1024);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            // Cut only what is longer: some file systems (fusefat) cannot truncate at all.
            struct stat st {};
            return ::fstat(to, &st) == 0 && (st.st_size <= at || ::ftruncate(to, at) == 0);
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer.data() + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
        at += n;
    }
}

// A rename or link reaches the disk only with its folder: without this a crash soon after can bring
// back the old file, or none. Done as well as the folder allows: once the name is given the file is
// saved, and a folder that cannot be opened or synced (one without read permission, a file system
// that cannot sync folders) changes nothing about that.
void syncfolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

#ifndef __EMSCRIPTEN__
// The extended attributes of the file at `from` (access control lists among them) put on `fd`.
// Attributes of the security and trusted kinds belong to the system (a security label is given by
// the kernel on creation) and are kept where the process may, skipped where it may not; any other
// that cannot be kept is a failure: a list of who may not read the file is no detail to lose.
bool copyattributes(int fd, const std::string& from, std::string& why) {
    std::vector<char> names;
    for (;;) {
        const ssize_t n = ::listxattr(from.c_str(), nullptr, 0);
        if (n < 0 && (errno == ENOTSUP || errno == ENOSYS))
            return true;  // a file system without attributes: nothing to keep
        if (n < 0) {
            why = failed("cannot read the attributes of " + from);
            return false;
        }
        names.resize(static_cast<size_t>(n));
        const ssize_t got = n == 0 ? 0 : ::listxattr(from.c_str(), names.data(), names.size());
        if (got < 0 && errno == ERANGE)
            continue;  // an attribute was added meanwhile
        if (got < 0) {
            why = failed("cannot read the attributes of " + from);
            return false;
        }
        names.resize(static_cast<size_t>(got));
        break;
    }
    for (size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        std::vector<char> value;
        ssize_t got = -1;
        for (;;) {
            const ssize_t n = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
            if (n < 0)
                break;
            value.resize(static_cast<size_t>(n));
            got = n == 0 ? 0 : ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
            if (got >= 0 || errno != ERANGE)
                break;
        }
        if (got < 0 && errno == ENODATA)
            continue;  // removed meanwhile
        const bool system = name.rfind("security.", 0) == 0 || name.rfind("trusted.", 0) == 0;
        if (got < 0 || ::fsetxattr(fd, name.c_str(), value.data(), static_cast<size_t>(got), 0) != 0) {
            if (system)
                continue;
            why = failed("cannot keep the attribute " + name + " of " + from);
            return false;
        }
    }
    return true;
}
#endif

// Gives `fd` what the file `old` has beyond its bytes, so that a replacement is open to nobody the
// old file was closed to: its group (and its owner, where the process may give it), its extended
// attributes and access control lists, and its permission bits. Nothing to do when there is no
// old file. A group that cannot be kept fails: the same bits for another group could open the file.
bool keepmetadata(int fd, const std::string& old, std::string& why) {
    struct stat st {};
    if (::stat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    struct stat mine {};
    if (::fstat(fd, &mine) != 0) {
        why = failed("cannot keep the permissions of " + old);
        return false;
    }
    if (mine.st_uid != st.st_uid && ::fchown(fd, st.st_uid, static_cast<gid_t>(-1)) != 0 && errno != EPERM) {
        why = failed("cannot keep the owner of " + old);
        return false;
    }
    if (mine.st_gid != st.st_gid && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        why = failed("cannot keep the group of " + old);
        return false;
    }
#ifndef __EMSCRIPTEN__
    if (!copyattributes(fd, old, why))
        return false;
#endif
    // Last: a change of owner clears set-id bits, and the bits set here agree with the access list's
    // mask, which the old file's bits already show. Bits that are right already are not set again:
    // FAT refuses any change it cannot hold, even to the same bits.
    if (::fstat(fd, &mine) != 0 || ((mine.st_mode & 07777) != (st.st_mode & 07777) && ::fchmod(fd, st.st_mode & 07777) != 0)) {
        why = failed("cannot keep the permissions of " + old);
        return false;
    }
    return true;
}

// Gives the unnamed file `fd` the name `to`; never replaces. First directly (permitted to a process
// that may search any folder), else through /proc. False with errno set; EEXIST when `to` is taken.
bool linkunnamed(int fd, const std::string& to) {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
#else
    (void)fd;
    (void)to;
    errno = ENOTSUP;
    return false;
#endif
}

// Renames `from` to `to` only while no file has that name; false with errno set, EEXIST when one
// has. Where the file system can neither refuse in the rename nor make hard links (FAT, exFAT and
// many network mounts), the name is claimed with an empty file made with O_EXCL, which the rename
// then replaces: a crash between the two can leave that empty file, never anybody's file replaced.
bool renamefresh(const std::string& from, const std::string& to) {
#ifdef __EMSCRIPTEN__
    // The page runs the game on one thread and nothing else writes to its file system: a free name
    // is still free when the rename comes.
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
        return false;
    const int claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0)
        return false;
    struct stat mine {};
    const bool known = ::fstat(claim, &mine) == 0;
    ::close(claim);
    // The name is the game's own now; it is replaced only while it still holds the empty claim.
    auto stillmine = [&] {
        struct stat now {};
        return known && ::lstat(to.c_str(), &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino &&
               now.st_size == 0;
    };
    if (!stillmine()) {
        errno = EEXIST;  // somebody else's file has the name by now
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    const int error = errno;
    if (stillmine())
        ::unlink(to.c_str());
    errno = error;
    return false;
#endif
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
        fd_ = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            why = errno == EEXIST ? "already exists" : std::strerror(errno);
            return false;
        }
        temporary_ = named;
    } else {
        // A link is written where it leads: the temporary goes beside the real file.
        const std::string place = resolved(target_);
        if (place.empty()) {
            why = failed("cannot follow " + target_);
            return false;
        }
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
        fd_ = ::open(folderof(place).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#endif
        if (fd_ < 0)
            fd_ = opennew(place, temporary_);
        if (fd_ < 0) {
            why = failed("cannot make a new file beside " + place);
            return false;
        }
    }
    // A replacement is no more open to others than what it replaces, while it is written too.
    if (naming_ == Naming::replace) {
        const std::string old = resolved(target_);  // where a link leads
        if (!old.empty() && !keepmetadata(fd_, old, why))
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

bool AtomicFile::nametemporary(const std::string& beside, std::string& why) {
    // Under a name of the game's own, by a link where the system gives one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = newname(beside);
        if (linkunnamed(fd_, name)) {
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    // Else (no /proc, say) as a copy: a named file of the game's own with the same bytes and the
    // same permissions.
    struct stat st {};
    std::string name;
    const int copy = ::fstat(fd_, &st) == 0 ? opennew(beside, name) : -1;
    if (copy < 0) {
        why = failed("cannot make a new file beside " + beside);
        return false;
    }
    if (::fchmod(copy, st.st_mode & 07777) != 0 || !copyall(fd_, copy) || ::fsync(copy) != 0) {
        why = failed("cannot write " + name);
        ::close(copy);
        ::unlink(name.c_str());
        return false;
    }
    if (naming_ == Naming::replace) {
        const std::string old = resolved(target_);
        if (!old.empty() && !keepmetadata(copy, old, why)) {
            ::close(copy);
            ::unlink(name.c_str());
            return false;
        }
    }
    ::close(fd_);
    fd_ = copy;
    temporary_ = name;
    return true;
}

bool AtomicFile::rewriteinplace(const std::string& file, std::string& why) {
    // The whole new text is on disk under a name of the game's own before the file is touched: a
    // crash while the file is rewritten leaves it there for the player.
    if (temporary_.empty() && !nametemporary(file, why))
        return false;
    syncfolder(folderof(temporary_));
    const int out = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) {
        why = failed("cannot save " + file);
        return false;
    }
    const bool ok = copyall(fd_, out) && ::fsync(out) == 0;
    const int error = errno;
    ::close(out);
    if (!ok) {
        errno = error;
        why = failed("cannot save " + file) + "; the whole new file is in " + temporary_;
        keep();
        return false;
    }
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return true;
}

bool AtomicFile::commit(std::string& why) {
    taken_ = false;
    if (!sync(why))
        return false;
    // The file that takes the new bytes: the target, or where it leads when it is a link (a fresh
    // name behind a link that leads nowhere yet is made there; one that leads to a file is taken).
    const std::string place = resolved(target_);
    if (place.empty()) {
        why = failed("cannot follow " + target_);
        return false;
    }
    struct stat old {};
    const bool shared = naming_ == Naming::replace && ::stat(place.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
                        old.st_nlink > 1;
    bool named = false;
    if (shared) {
        // A file with other names (hard links) keeps them all: it is rewritten where it is rather
        // than replaced, which would leave the other names with the old text.
        if (!rewriteinplace(place, why))
            return false;
        named = true;
    } else if (temporary_.empty() && naming_ == Naming::fresh) {
        // A link never replaces: an unnamed file takes a fresh name directly.
        named = linkunnamed(fd_, place);
        if (!named && errno != EEXIST) {
            if (!nametemporary(place, why))
                return false;
            named = renamefresh(temporary_, place);
        }
    } else {
        if (temporary_.empty() && !nametemporary(place, why))
            return false;
        if (naming_ == Naming::fresh) {
            named = renamefresh(temporary_, place);
        } else {
            named = ::rename(temporary_.c_str(), place.c_str()) == 0;
            if (!named && errno == EXDEV) {
                // A recording's link leads to another file system: the bytes are copied there, as a
                // whole new file, and the temporary goes once they are.
                std::string whythere;
                std::unique_ptr<AtomicFile> there = create(place, Naming::replace, whythere);
                if (!there || !copyall(fd_, there->fd_) || !there->commit(whythere)) {
                    why = whythere.empty() ? failed("cannot save " + place) : whythere;
                    return false;
                }
                ::unlink(temporary_.c_str());
                named = true;
            }
        }
    }
    if (!named) {
        taken_ = errno == EEXIST;
        why = taken_ ? target_ + " already exists" : failed("cannot save " + target_);
        return false;
    }
    taken_ = false;
    done_ = true;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    syncfolder(folderof(place));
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
