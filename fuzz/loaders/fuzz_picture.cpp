// Fuzz target: arbitrary bytes as a picture member; loadpcx, loadpcxinto and the refill of a lost surface.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "archive/stuff.h"
#include "common/writers.h"
#include "display/display.h"
#include "display/palette.h"
#include "fuzzdir.h"

namespace {

// Pictures larger than a full screen but within the accepted size are skipped: they only cost time
// (up to 16 M pixels to fill) and take no path that a smaller picture does not. Larger ones are
// refused before anything is allocated.
constexpr int64_t largestloaded = int64_t{640} * 480;
constexpr int64_t largestaccepted = int64_t{4096} * 4096;
constexpr const char* archivefile = "picture.stf";
constexpr const char* membername = "fuzz.pcx";

// The picture size the header declares; 0 when the input is too short to hold it.
int64_t declaredpixels(const uint8_t* data, size_t size) {
    if (size < 12)
        return 0;
    return fuzzsupport::declaredpixels(data);
}

using fuzzsupport::attempt;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::enterscratchdir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int64_t pixels = declaredpixels(data, size);
    if (pixels > largestloaded && pixels <= largestaccepted)
        return 0;

    // The input is the only member of an archive, so the loaders meet it as the game does.
    const std::vector<uint8_t> archivebytes = writers::stuff({{membername, std::vector<uint8_t>(data, data + size)}});
    plat::writefile(archivefile, archivebytes.data(), archivebytes.size());
    std::unique_ptr<tStuff> archive = tStuff::create(archivefile);
    if (!archive || archive->entrycount != 1)
        __builtin_trap();  // the wrapper archive is always well formed
    const int32_t offset = archive->directory[0].offset;

    TSprite fresh;
    attempt([&] { archive->loadpcx(fresh, membername, (size & 1) != 0); });

    TSprite target;
    createsprite(target, 16, 8, true);
    const tpalette before = palette;
    attempt([&] { archive->loadpcxinto(target, membername); });
    if (palette != before)
        __builtin_trap();  // loading into an existing surface never touches the palette

    // A lost kind 4 surface is refilled from the member its record names.
    target.kind = 4;
    target.filename = archivefile;
    target.fileoffset = offset;
    target.filesize = static_cast<int32_t>(size);
    attempt([&] { reloadpcx(target); });
    // The same record with its source fields taken from the input's tail: offsets and sizes that
    // point anywhere, including outside the file.
    if (size >= 8) {
        target.fileoffset = static_cast<int32_t>(data[size - 8] | data[size - 7] << 8 | data[size - 6] << 16 |
                                                 static_cast<uint32_t>(data[size - 5]) << 24);
        target.filesize = static_cast<int32_t>(data[size - 4] | data[size - 3] << 8 | data[size - 2] << 16 |
                                               static_cast<uint32_t>(data[size - 1]) << 24);
        attempt([&] { reloadpcx(target); });
    }

    freesprites(&fresh, 0);
    freesprites(&target, 0);
    return 0;
}
