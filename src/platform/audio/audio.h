// The sound device and one-shot sound buffers with stereo pan, on SDL2_mixer (stands in for DirectSound).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct Mix_Chunk;

namespace plat {

// The device always runs at this format; every buffer is converted to it once.
inline constexpr int devicerate = 44100;
inline constexpr int devicechannels = 2;
inline constexpr int devicebytesperframe = 4;  // 16-bit signed, stereo
inline constexpr int mixchannels = 16;         // one-shot voices mixed at once
inline constexpr const char* soundfontpath = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// PCM layout of a buffer's samples, as a WAV header describes it.
struct PcmFormat {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t avgbytespersec = 0;
    uint16_t blockalign = 0;
    uint16_t bitspersample = 0;
};

// The format a WAV header yields: block align and bits per sample are derived from the average
// byte rate, q = (average ÷ rate) ÷ channels bytes per sample of one channel. Both are kept to 16 bits.
// `channels` and `rate` must not be 0.
inline PcmFormat pcmformat(uint16_t channels, uint16_t rate, uint32_t avgbytespersec) {
    const uint32_t q = (avgbytespersec / rate) / channels;
    PcmFormat f;
    f.channels = channels;
    f.rate = rate;
    f.avgbytespersec = avgbytespersec;
    f.blockalign = static_cast<uint16_t>(channels * q);
    f.bitspersample = static_cast<uint16_t>(8 * q);
    return f;
}

// Opens the device (44 100 Hz, 16-bit stereo, `mixchannels` voices) and hands the soundfont to the
// MIDI synthesizer. Reference-counted: effects and music each hold the device while they use it.
// False when there is no audio device.
bool openaudio();
// Drops one hold; the last one closes the device and stops every buffer.
void closeaudio();
bool audioisopen();
// Counts the opens of the device; a buffer made for one opening is dead after it closes.
uint32_t audiogeneration();

// Loudness of the music and of the one-shot effects in per cent, clamped to 0 … 100; both are 100
// until set. They hold for the device opened now and for every later opening.
void setmusicvolume(int percent);
void seteffectsvolume(int percent);
int musicvolume();
int effectsvolume();

// Called on the mixing thread after every mixed block with the number of frames it held.
using MixCallback = void (*)(int frames);
void setmixcallback(MixCallback callback);

// Status bit of a buffer that is sounding.
inline constexpr uint32_t statusplaying = 1;

// Pan range in hundredths of a decibel: −10 000 full left … +10 000 full right.
inline constexpr int32_t panleft = -10000;
inline constexpr int32_t panright = 10000;

struct PanGains {
    float left = 1.0f;
    float right = 1.0f;
};
// The far side is attenuated by |pan| / 100 dB, the near side keeps full level; pan is clamped first.
PanGains pangains(int32_t pan);

// A one-shot sound: PCM handed in through lock/unlock, converted to the device format on unlock,
// played from its start on a free voice with the pan set for it.
class SoundBuffer {
public:
    // None when the device is closed, the size is outside 4 bytes … 256 MiB, the rate is below
    // 100 Hz, or the format cannot be converted (bits per sample other than 8, 16 or 32, block align
    // that does not match, an unsupported channel count, or a converted size over 256 MiB).
    static std::unique_ptr<SoundBuffer> create(const PcmFormat& format, uint32_t bytes);
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Hands out one writable region covering the whole buffer, from its first byte.
    bool lock(void** region, uint32_t* regionbytes);
    // Converts the first `written` bytes of the region for the device; the rest stays silent.
    void unlock(void* region, uint32_t written);

    void play();
    void setpan(int32_t pan);
    int32_t pan() const { return pan_; }
    void stop();
    uint32_t getstatus() const;
    bool playing() const { return (getstatus() & statusplaying) != 0; }

    const PcmFormat& format() const { return format_; }
    uint32_t size() const { return size_; }
    // The device-format samples (16-bit stereo at 44 100 Hz) a play sounds; empty before the first
    // unlock or play.
    const std::vector<uint8_t>& devicesamples() const { return converted_; }

private:
    SoundBuffer(const PcmFormat& format, uint32_t bytes, uint16_t sdlformat);
    void convert();

    PcmFormat format_;
    uint32_t size_ = 0;
    uint16_t sdlformat_ = 0;
    uint32_t generation_ = 0;
    std::vector<uint8_t> raw_;        // the locked region; released once converted
    std::vector<uint8_t> converted_;  // device-format samples
    bool hasconverted_ = false;
    std::unique_ptr<Mix_Chunk> chunk_;
    int channel_ = -1;
    int32_t pan_ = 0;
};

} // namespace plat
