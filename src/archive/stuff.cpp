// tStuff: opening a "Stuffs32" archive, member lookup, positioned reads and copying a member out.
#include "archive/stuff.h"

#include <algorithm>
#include <cstring>

// Loads an archive's whole directory into memory once, then serves its members through positioned
// reads on a single open file. A lookup copies an entry's offset and size into the current member
// and moves the read position there, so it has to come before any seek or read of a member. There
// is one current member and one position per archive: a second lookup redirects reads still under
// way on the first. Offsets and sizes are kept as stored, unchecked, until checkmember or read
// compares them with the file.
std::unique_ptr<tStuff> stuff;

namespace {

std::string archivefolder;

constexpr char magic[8] = {'S', 't', 'u', 'f', 'f', 's', '3', '2'};
constexpr int64_t headerbytes = 12;  // magic and entry count
constexpr int64_t entrybytes = 40;   // 32-byte name, size, offset

// Bytes outside A to Z come back unchanged whatever the locale, so accented letters match only
// byte for byte.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Each byte is widened to unsigned before shifting, so a high top byte cannot overflow a signed
// int. The result can be negative, which is why counts, sizes and offsets need range checks.
int32_t le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

tStuff::tStuff(plat::ReadFile file) : datafile(std::move(file)) {}

tStuff::~tStuff() = default;

std::unique_ptr<tStuff> tStuff::create(const std::string& filename) {
    std::optional<plat::ReadFile> file = plat::ReadFile::open(filename);
    // A file too short to hold the magic is no archive, like one with the wrong magic.
    if (!file || file->size() < static_cast<int64_t>(sizeof magic))
        return nullptr;
    char head[sizeof magic];
    file->read(head, sizeof head);
    if (std::memcmp(head, magic, sizeof magic) != 0)
        return nullptr;

    uint8_t countbytes[4];
    file->read(countbytes, sizeof countbytes);
    const int32_t count = le32(countbytes);
    if (count < 0)
        throw plat::InOutError(filename + ": negative entry count");
    // The product is 64-bit because entrybytes is, so a huge count cannot wrap past this test and
    // reach the allocation below. Three entries take 120 bytes and need a file of at least 132.
    if (count * entrybytes > file->size() - headerbytes)
        throw plat::InOutError(filename + ": directory runs past the end of the file");

    std::vector<uint8_t> raw(static_cast<size_t>(count * entrybytes));
    file->read(raw.data(), raw.size());

    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<tStuff> archive(new tStuff(std::move(*file)));
    archive->archivename = filename;
    archive->entrycount = count;
    archive->directory.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* at = raw.data() + i * entrybytes;
        entry& e = archive->directory[static_cast<size_t>(i)];
        std::memcpy(e.name.data(), at, e.name.size());
        e.size = le32(at + 32);
        e.offset = le32(at + 36);
    }
    archive->position = headerbytes + count * entrybytes;
    return archive;
}

std::string tStuff::entryname(const entry& e) {
    // A name that fills all 32 bytes has no terminating zero; the search then stops at the end of
    // the field.
    const auto end = std::find(e.name.begin(), e.name.end(), '\0');
    return std::string(e.name.begin(), end);
}

int32_t tStuff::findentry(const std::string& name) const {
    if (name.size() > 32)
        return -1;  // no stored name is longer than its 32-byte field
    for (size_t i = 0; i < directory.size(); ++i) {
        const std::array<char, 32>& stored = directory[i].name;
        const size_t length = static_cast<size_t>(std::find(stored.begin(), stored.end(), '\0') - stored.begin());
        // Equal lengths keep name[k] in range below and stop a mere prefix from matching.
        if (length != name.size())
            continue;
        size_t k = 0;
        while (k < length && fold(stored[k]) == fold(name[k]))
            ++k;
        if (k == length)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void tStuff::selectentry(int32_t index) {
    // A negative index turns into a huge size_t, so at() throws std::out_of_range for it too,
    // before the current member changes.
    const entry& e = directory.at(static_cast<size_t>(index));
    memberoffset = e.offset;
    membersize = e.size;
    position = e.offset;
}

bool tStuff::findfile(const std::string& name) {
    if (directory.empty())
        return false;
    const int32_t index = findentry(name);
    if (index >= 0) {
        selectentry(index);
        return true;
    }
    // Only the last name looked up in vain is kept, lower-cased, for whoever packs the archive.
    std::string line = name;
    for (char& c : line)
        c = fold(c);
    line += "\r\n";
    plat::writefile("output.txt", line);
    return false;
}

void tStuff::seekmember(int32_t offset) { position = static_cast<int64_t>(memberoffset) + offset; }

int32_t tStuff::tellmember() const { return static_cast<int32_t>(position - memberoffset); }

void tStuff::read(void* dst, size_t count) {
    if (count == 0)
        return;
    const int64_t size = datafile.size();
    // Once position is known to lie within the file, the subtraction cannot go negative, and no
    // sum with count can overflow. With 1000 bytes and position 990, a count of 10 passes and 11
    // throws.
    if (position < 0 || position > size || count > static_cast<uint64_t>(size - position))
        throw plat::InOutError(archivename + ": read past the end of the file");
    if (datafile.tell() != position)
        datafile.seek(position);
    datafile.read(dst, count);
    // Advances only after the read succeeded, so a throw leaves the position where it was.
    position += static_cast<int64_t>(count);
}

void tStuff::checkmember() const {
    const int64_t start = memberoffset;
    const int64_t end = start + membersize;
    if (membersize < 0 || start < 0 || end > datafile.size())
        throw plat::InOutError(archivename + ": member lies outside the file");
}

bool tStuff::extractfile(const std::string& name, const std::string& destination) {
    if (!findfile(name))
        return false;
    checkmember();  // before allocating: a member can never ask for more than the file holds
    std::vector<uint8_t> bytes(static_cast<size_t>(membersize));
    seekmember(0);
    read(bytes.data(), bytes.size());
    plat::writefile(destination, bytes.data(), bytes.size());
    return true;
}

void setarchivefolder(const std::string& folder) { archivefolder = folder; }

std::string archivepath(const std::string& name) {
    // Must come first, since back() on an empty string is undefined.
    if (archivefolder.empty())
        return name;
    return archivefolder.back() == '/' ? archivefolder + name : archivefolder + "/" + name;
}
