// tStuff::loadwave: a WAV member of the archive into a sound buffer ready to play.
#include <cstring>

#include "archive/stuff.h"
#include "platform/audio/audio.h"
#include "platform/core/file.h"

namespace {

constexpr int32_t formoffset = 8;
constexpr int32_t formatoffset = 20;
constexpr int32_t datasizeoffset = 40;
constexpr int32_t samplesoffset = 44;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

// The header is read at fixed offsets of the canonical 44-byte layout; the format tag is ignored
// (the samples are always taken as PCM) and the sample rate's high half is dropped.
bool tStuff::loadwave(std::unique_ptr<plat::SoundBuffer>& loaded, const std::string& name) {
    if (!findfile(name))
        return false;

    seekmember(formoffset);
    char form[4];
    read(form, sizeof form);
    if (std::memcmp(form, "WAVE", 4) != 0)
        return false;

    seekmember(formatoffset);
    uint8_t header[12];
    read(header, sizeof header);
    const uint16_t channels = le16(header + 2);
    const uint16_t rate = le16(header + 4);
    const uint32_t avgbytespersec = le32(header + 8);
    if (channels == 0 || rate == 0)
        return false;
    const plat::PcmFormat format = plat::pcmformat(channels, rate, avgbytespersec);

    seekmember(datasizeoffset);
    uint8_t sizefield[4];
    read(sizefield, sizeof sizefield);
    const uint32_t datasize = le32(sizefield);

    // The samples must lie inside the member and inside the file before anything is allocated for them,
    // so a corrupt size field can never make us allocate more sample memory than the archive holds.
    if (membersize < samplesoffset || datasize > static_cast<uint32_t>(membersize - samplesoffset))
        throw plat::InOutError("sample data of '" + name + "' runs past the end of its member in " + archivename);
    if (static_cast<int64_t>(memberoffset) + samplesoffset + datasize > filesize())
        throw plat::InOutError("sample data of '" + name + "' runs past the end of " + archivename);
    seekmember(samplesoffset);

    std::unique_ptr<plat::SoundBuffer> buffer = plat::SoundBuffer::create(format, datasize);
    if (!buffer)
        return false;
    void* region = nullptr;
    uint32_t regionbytes = 0;
    if (buffer->lock(&region, &regionbytes)) {
        const uint32_t n = datasize < regionbytes ? datasize : regionbytes;
        read(region, n);
        buffer->unlock(region, n);
    }
    loaded = std::move(buffer);
    return true;
}
