// Reading and decoding a PCX picture member: header, packed rows and the trailing palette.
#include "archive/pcxmember.h"

#include <algorithm>
#include <memory>

#include "archive/stuff.h"
#include "display/unpackpcx.h"

namespace {

int16_t le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// A reusable buffer. Kept between calls up to `keepbytes` beyond what the current call needs, so a
// single huge picture does not pin its memory for the rest of the program.
class tscratch {
public:
    uint8_t* get(size_t n) {
        if (n > capacity || capacity - n > keepbytes) {
            bytes.reset();  // the old block goes before the new one comes
            // Left unset (the reader fills it before anything reads it), as make_unique_for_overwrite
            // would leave it; the browser build's C++ library has no make_unique_for_overwrite.
            bytes.reset(new uint8_t[n]);
            capacity = n;
        }
        return bytes.get();
    }

private:
    static constexpr size_t keepbytes = size_t{4} << 20;
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
};

thread_local tscratch memberbytes;
thread_local tscratch decoded;

} // namespace

tpcxpicture readpcx(tStuff& archive) {
    archive.checkmember();
    if (archive.membersize < pcxminimumsize)
        throw plat::InOutError(archive.archivename + ": picture member shorter than its header and palette");

    uint8_t bounds[8];  // xmin, ymin, xmax, ymax
    archive.seekmember(4);
    archive.read(bounds, sizeof bounds);
    const int32_t width = le16(bounds + 4) - le16(bounds) + 1;
    const int32_t height = le16(bounds + 6) - le16(bounds + 2) + 1;
    if (width <= 0 || height <= 0 || int64_t{width} * height > pcxmaximumpixels)
        throw plat::InOutError(archive.archivename + ": picture member with an impossible size");

    // Packed data and palette in one read: they lie back to back at the end of the member.
    const size_t body = static_cast<size_t>(archive.membersize - pcxheaderbytes);
    const size_t packed = body - pcxpalettebytes;
    uint8_t* bytes = memberbytes.get(body);
    archive.seekmember(pcxheaderbytes);
    archive.read(bytes, body);

    const int32_t count = width * height;
    uint8_t* pixels = decoded.get(static_cast<size_t>(count));
    std::fill_n(pixels, count, uint8_t{0});  // what the packed data does not reach stays colour 0
    unpackpcx(bytes, packed, pixels, count);
    return tpcxpicture{width, height, pixels, bytes + packed};
}
