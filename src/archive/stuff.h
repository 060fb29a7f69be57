// tStuff: an open "Stuffs32" resource archive, its member lookup and the member loaders.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/file.h"

struct TSprite;

namespace plat {
class SoundBuffer;
}

class tStuff {
public:
    // Directory entry exactly as stored: 32-byte name field, size, offset.
    struct entry {
        std::array<char, 32> name;
        int32_t size;
        int32_t offset;
    };

    // None when the file cannot be opened or does not start with "Stuffs32". A negative count or a
    // directory running past the end of the file throws plat::InOutError.
    static std::unique_ptr<tStuff> create(const std::string& filename);
    ~tStuff();

    // True when the directory holds `name` (ASCII letters folded, first match wins); it becomes the
    // current member and the read position its first byte. A miss writes the lower-cased name and
    // CR LF to "output.txt" in the working directory (InOutError when that fails) and keeps the
    // current member; in an archive without entries it fails without writing.
    bool findfile(const std::string& name);
    // Positions are relative to the current member's first byte and not held to the member.
    void seekmember(int32_t position);
    int32_t tellmember() const;
    // Reads on from the read position; InOutError unless all `count` bytes lie inside the file.
    void read(void* dst, size_t count);

    // Pictures (into surfaces) and members copied out or into sound buffers.
    void loadpcx(TSprite& sprite, const std::string& name, bool systemmemory);
    void loadpcxinto(TSprite& sprite, const std::string& name);
    bool loadwave(std::unique_ptr<plat::SoundBuffer>& buffer, const std::string& name);
    bool extractfile(const std::string& name, const std::string& destination);

    // Index of the first directory entry whose name equals `name` with ASCII letters folded, or -1.
    // Reads nothing and writes nothing.
    int32_t findentry(const std::string& name) const;
    // Makes directory entry `index` the current member, as a successful lookup does.
    void selectentry(int32_t index);
    // Throws plat::InOutError unless the current member lies wholly inside the archive file.
    void checkmember() const;
    int64_t filesize() const { return datafile.size(); }
    // The name stored in an entry: the bytes before the first zero, at most 32.
    static std::string entryname(const entry& e);

    std::string archivename;
    int32_t entrycount = 0;
    std::vector<entry> directory;
    int32_t memberoffset = 0;
    int32_t membersize = 0;

private:
    explicit tStuff(plat::ReadFile file);
    plat::ReadFile datafile;
    // Read position in the archive file. Seeks only move it; the next read checks it against the
    // file and positions the file, so a member lying outside the file fails at its first read.
    int64_t position = 0;
};

// The main archive "Dorvel.stf", opened by start-up and kept until the program ends.
extern std::unique_ptr<tStuff> stuff;

// The folder "Dorvel.stf" and "Extras.stf" are read from; empty (the default) is the working
// directory. Files the game writes ("output.txt", the music file) stay in the working directory.
void setarchivefolder(const std::string& folder);
// The path to open for the archive `name`.
std::string archivepath(const std::string& name);
