// tStuff: an open "Stuffs32" resource archive, its member lookup and the member loaders.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

struct TSprite;
struct soundrec;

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

    bool findfile(const std::string& name);
    void seekmember(int32_t position);
    int32_t tellmember() const;
    void read(void* dst, size_t count);

    // Pictures (into surfaces) and members copied out or into sound buffers.
    void loadpcx(TSprite& sprite, const std::string& name, bool systemmemory);
    void loadpcxinto(TSprite& sprite, const std::string& name);
    bool loadwave(soundrec& node, const std::string& name);
    bool extractfile(const std::string& name, const std::string& destination);

    std::string archivename;
    int32_t entrycount = 0;
    std::vector<entry> directory;
    int32_t memberoffset = 0;
    int32_t membersize = 0;

private:
    explicit tStuff(plat::ReadFile file);
    plat::ReadFile datafile;
};

// The main archive "Dorvel.stf", opened by start-up and kept until the program ends.
extern std::unique_ptr<tStuff> stuff;
