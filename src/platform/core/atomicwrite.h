// The files the game writes for the player (settings, recordings, screenshots) go through here: each
// is whole and on disk before it carries its name, it never loosens the permissions of a file it
// replaces, and the game removes only what it made.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace plat {

// A new file for `target`. Its bytes go to a temporary in the same folder, which takes the target's
// name on commit: written, synced, given the name, and the folder synced, so that after a crash or a
// power cut the name holds either the old file or the whole new one.
//
// The temporary has no name at all where the file system allows (Linux's O_TMPFILE): a game killed
// while writing leaves nothing behind. Elsewhere (and always in the browser) it is
// "<target>.new-<random>", made afresh with O_EXCL, which no file of the player's can be mistaken
// for; the game removes it when it gives up. In the browser a committed file is in memory until the
// page saves its folder: commit tells the page (pagesaved).
//
// New files get the permissions the process's umask gives (the kernel applies it, so the umask is
// never changed); a file that replaces another keeps the old file's permission bits.
class AtomicFile {
public:
    // How the name is given. `replace`: over whatever file has it now. `fresh`: only if no file has
    // it; commit fails and nothing is replaced when one does.
    enum class Naming { replace, fresh };

    // Starts the file; null with `why` set when the folder cannot take a new file.
    static std::unique_ptr<AtomicFile> create(const std::string& target, Naming naming, std::string& why);
    // The same with a temporary the player can see grow under its own name (a recording's
    // "FILE.part"). It is made afresh: an existing file of that name is left alone and the call fails.
    static std::unique_ptr<AtomicFile> createnamed(const std::string& target, const std::string& temporary,
                                                    std::string& why);

    // A file neither committed nor kept is removed, if it had a name of its own.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends the bytes; false with `why` on any failure (a full disk, say).
    bool write(const void* data, size_t n, std::string& why);
    bool write(const std::string& text, std::string& why) { return write(text.data(), text.size(), why); }
    // Puts what was written so far on disk.
    bool sync(std::string& why);
    // Syncs the file, gives it the target's name and syncs the folder. False with `why` when any step
    // fails; the target then still holds what it held before.
    bool commit(std::string& why);
    // Gives up but leaves a named temporary where it is, with what was written so far.
    void keep();
    // Another name in the same folder for the commit, as when a fresh name turned out to be taken.
    void retarget(const std::string& target) { target_ = target; }

    const std::string& target() const { return target_; }
    // The last commit failed because a fresh name was taken by then.
    bool taken() const { return taken_; }
    // The temporary's path; empty while it has no name.
    const std::string& temporary() const { return temporary_; }

private:
    AtomicFile(std::string target, Naming naming) : target_(std::move(target)), naming_(naming) {}
    bool open(const std::string& named, std::string& why);

    std::string target_;
    Naming naming_;
    std::string temporary_;  // a name of the game's own, or empty for an unnamed file
    int fd_ = -1;
    bool done_ = false;      // committed or kept: nothing to remove
    bool taken_ = false;
};

// Writes `text` as the whole of `target` through an AtomicFile. False with `why` on any failure.
bool writeatomically(const std::string& target, const std::string& text, AtomicFile::Naming naming,
                     std::string& why);

} // namespace plat
