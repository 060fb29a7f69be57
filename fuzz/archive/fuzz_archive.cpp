// Fuzz target: arbitrary bytes opened as an archive; lookups, picture loads and extraction of what it names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "archive/stuff.h"
#include "display/display.h"
#include "fuzzdir.h"

namespace {

// At most this many directory entries are exercised per input, to keep runs fast.
constexpr int32_t maxentries = 8;
// Pictures between these sizes are skipped: they only cost time (up to 16 M pixels of memory to
// fill) and take no path that a smaller picture does not. Larger ones are refused before allocating.
constexpr int64_t largestloaded = int64_t{1} << 16;
constexpr int64_t largestaccepted = int64_t{4096} * 4096;

// The picture size the member's header declares, read straight from the input; 0 when the header
// is not inside the input.
int64_t declaredpixels(const uint8_t* data, size_t size, const tStuff::entry& e) {
    if (e.offset < 0 || static_cast<uint64_t>(e.offset) + 12 > size)
        return 0;
    return fuzzsupport::declaredpixels(data + e.offset);
}

using fuzzsupport::attempt;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::enterscratchdir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::writefile("fuzz.stf", data, size);
    std::unique_ptr<tStuff> archive;
    attempt([&] { archive = tStuff::create("fuzz.stf"); });
    if (!archive)
        return 0;

    TSprite target;
    createsprite(target, 16, 8, true);
    const int32_t n = std::min(archive->entrycount, maxentries);
    for (int32_t i = 0; i < n; ++i) {
        std::string name = tStuff::entryname(archive->directory[static_cast<size_t>(i)]);
        attempt([&] {
            if (archive->findfile(name)) {
                uint8_t buf[64];
                archive->seekmember(archive->membersize / 2);
                archive->read(buf, std::min<size_t>(sizeof buf, static_cast<size_t>(std::max(archive->membersize, 0))));
                (void)archive->tellmember();
            }
        });
        const int64_t pixels = declaredpixels(data, size, archive->directory[static_cast<size_t>(i)]);
        if (pixels <= largestloaded || pixels > largestaccepted) {
            attempt([&] {
                TSprite fresh;
                archive->loadpcx(fresh, name, (i & 1) != 0);
                freesprites(&fresh, 0);
            });
            attempt([&] { archive->loadpcxinto(target, name); });
        }
        if (i < 3)
            attempt([&] { archive->extractfile(name, "member.bin"); });
        if (i == 0) {
            // The same name with letters and some other bytes in the other case.
            std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(c ^ 0x20); });
            attempt([&] { archive->findfile(name); });
        }
    }
    attempt([&] { archive->findfile("no such member"); });
    return 0;
}
