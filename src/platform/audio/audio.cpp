// The sound device and one-shot sound buffers on SDL2_mixer.
#include "platform/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/audio/limiter.h"

namespace plat {
namespace {

#ifdef __EMSCRIPTEN__
// In the browser the mixing runs on the page's one thread, between frames (Web Audio asks for each
// block): a frame that runs long would leave a short buffer empty and the sound would drop out.
// 4096 frames, about 93 ms, ride over such a frame.
constexpr int mixblockframes = 4096;
#else
constexpr int mixblockframes = 1024;                  // about 23 ms per mixed block
#endif
constexpr uint32_t maxbufferbytes = 256u << 20;       // raw or converted samples of one buffer
constexpr uint32_t minbufferbytes = 4;
constexpr uint32_t minrate = 100;
constexpr int maxvoices = 64;

int holds = 0;
int musicpercent = 100;
int effectspercent = 100;

int mixvolume(int percent) { return (percent * MIX_MAX_VOLUME + 50) / 100; }
std::atomic<uint32_t> generation{0};
std::atomic<MixCallback> mixcallback{nullptr};

// Per-voice pan gains, read by the mixing thread while the voice plays. A voice's gains are
// written only while it is silent, before it starts.
std::array<PanGains, maxvoices> voicegains;

// The effects of one mixed block, summed without a limit. SDL_mixer adds voices to the music with
// a hard clip at full scale, which crackles when a loud effect meets a loud passage; instead every
// voice is panned and added here, hands SDL_mixer silence, and the post-mix adds this sum to the
// music and limits the total softly. Only the mixing thread touches these.
constexpr int maxblockframes = 8192;
std::array<int32_t, 2 * maxblockframes> effectsum{};
std::array<int32_t, 2 * maxblockframes> total{};
bool effectsheld = false;  // some voice added to `effectsum` in this block
Limiter limiter(devicerate);

void SDLCALL panvoice(int voice, void* stream, int len, void* udata) {
    const auto* g = static_cast<const PanGains*>(udata);
    auto* s = static_cast<int16_t*>(stream);
    const int frames = len / devicebytesperframe;
    // The voice's level as SDL_mixer would apply it when adding the voice to the mix.
    const Mix_Chunk* chunk = Mix_GetChunk(voice);
    const int volume = (Mix_Volume(voice, -1) * (chunk ? chunk->volume : MIX_MAX_VOLUME)) / MIX_MAX_VOLUME;
    if (frames > maxblockframes) {  // a block this large never comes; pan it and leave it to SDL_mixer
        for (int i = 0; i < frames; ++i) {
            s[2 * i] = static_cast<int16_t>(std::lrintf(s[2 * i] * g->left));
            s[2 * i + 1] = static_cast<int16_t>(std::lrintf(s[2 * i + 1] * g->right));
        }
        return;
    }
    // A one-shot voice is mixed from the start of the block (it starts on a block boundary and only
    // its last block is short), so its samples line up with the block from frame 0.
    for (int i = 0; i < frames; ++i) {
        const auto left = static_cast<int32_t>(std::lrintf(s[2 * i] * g->left));
        const auto right = static_cast<int32_t>(std::lrintf(s[2 * i + 1] * g->right));
        effectsum[2 * i] += left * volume / MIX_MAX_VOLUME;
        effectsum[2 * i + 1] += right * volume / MIX_MAX_VOLUME;
    }
    std::memset(stream, 0, static_cast<size_t>(len));
    effectsheld = true;
}

void SDLCALL postmix(void*, Uint8* stream, int len) {
    const int frames = len / devicebytesperframe;
    if (frames <= maxblockframes) {
        auto* s = reinterpret_cast<int16_t*>(stream);
        for (int i = 0; i < 2 * frames; ++i)
            total[static_cast<size_t>(i)] = s[i] + effectsum[static_cast<size_t>(i)];
        limiter.run(total.data(), s, frames);
        if (effectsheld)
            std::fill_n(effectsum.begin(), 2 * frames, 0);
        effectsheld = false;
    }
    if (MixCallback cb = mixcallback.load())
        cb(frames);
}

int freevoice() {
    const int voices = Mix_AllocateChannels(-1);
    for (int i = 0; i < voices; ++i)
        if (!Mix_Playing(i))
            return i;
    if (voices >= maxvoices)
        return -1;
    Mix_AllocateChannels(std::min(voices + mixchannels, maxvoices));
    return voices;
}

uint16_t sdlformatof(const PcmFormat& f) {
    switch (f.bitspersample) {
    case 8: return AUDIO_U8;
    case 16: return AUDIO_S16LSB;
    case 32: return AUDIO_S32LSB;
    default: return 0;
    }
}

} // namespace

bool openaudio() {
    if (holds > 0) {
        ++holds;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // No changes allowed: SDL converts to whatever the hardware wants, we always mix 44.1 kHz s16 stereo.
    if (Mix_OpenAudioDevice(devicerate, AUDIO_S16SYS, devicechannels, mixblockframes, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(mixchannels);
    Mix_VolumeMusic(mixvolume(musicpercent));
    Mix_SetSoundFonts(soundfontpath);
    Mix_SetPostMix(postmix, nullptr);
    ++generation;
    holds = 1;
    return true;
}

void closeaudio() {
    if (holds == 0)
        return;
    if (--holds > 0)
        return;
    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The mixing thread has stopped: the next opening starts from silence.
    limiter.reset();
    effectsum.fill(0);
    effectsheld = false;
    ++generation;
}

bool audioisopen() { return holds > 0; }

void setmusicvolume(int percent) {
    musicpercent = std::clamp(percent, 0, 100);
    if (holds > 0)
        Mix_VolumeMusic(mixvolume(musicpercent));
}

void seteffectsvolume(int percent) { effectspercent = std::clamp(percent, 0, 100); }

int musicvolume() { return musicpercent; }

int effectsvolume() { return effectspercent; }

uint32_t audiogeneration() { return generation.load(); }

void setmixcallback(MixCallback callback) { mixcallback.store(callback); }

PanGains pangains(int32_t pan) {
    pan = std::clamp(pan, panleft, panright);
    const float far = std::pow(10.0f, -static_cast<float>(pan < 0 ? -pan : pan) / 2000.0f);
    PanGains g;
    if (pan < 0)
        g.right = far;
    else if (pan > 0)
        g.left = far;
    return g;
}

std::unique_ptr<SoundBuffer> SoundBuffer::create(const PcmFormat& format, uint32_t bytes) {
    if (!audioisopen() || bytes < minbufferbytes || bytes > maxbufferbytes || format.rate < minrate)
        return nullptr;
    const uint16_t sdlformat = sdlformatof(format);
    if (sdlformat == 0 || format.channels == 0 || format.channels > 8 ||
        format.blockalign != format.channels * (format.bitspersample / 8))
        return nullptr;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, sdlformat, static_cast<Uint8>(format.channels), static_cast<int>(format.rate),
                          AUDIO_S16SYS, devicechannels, devicerate) < 0)
        return nullptr;
    if (static_cast<uint64_t>(bytes) * static_cast<uint64_t>(cvt.len_mult) > maxbufferbytes)
        return nullptr;
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(format, bytes, sdlformat));
}

SoundBuffer::SoundBuffer(const PcmFormat& format, uint32_t bytes, uint16_t sdlformat)
    : format_(format), size_(bytes), sdlformat_(sdlformat), generation_(audiogeneration()),
      chunk_(std::make_unique<Mix_Chunk>()) {
    chunk_->allocated = 0;
    chunk_->abuf = nullptr;
    chunk_->alen = 0;
    chunk_->volume = MIX_MAX_VOLUME;
}

SoundBuffer::~SoundBuffer() { stop(); }

bool SoundBuffer::lock(void** region, uint32_t* regionbytes) {
    if (raw_.size() != size_)
        raw_.assign(size_, format_.bitspersample == 8 ? 0x80 : 0);
    *region = raw_.data();
    *regionbytes = size_;
    return true;
}

void SoundBuffer::unlock(void* region, uint32_t written) {
    if (region != raw_.data() || raw_.empty())
        return;
    // Whatever was not written stays silent.
    written = std::min(written, size_);
    std::fill(raw_.begin() + written, raw_.end(), format_.bitspersample == 8 ? 0x80 : 0);
    convert();
}

void SoundBuffer::convert() {
    if (raw_.size() != size_)
        raw_.assign(size_, format_.bitspersample == 8 ? 0x80 : 0);
    // Only whole sample frames are converted.
    const uint32_t frames = size_ / format_.blockalign;
    const int len = static_cast<int>(frames * format_.blockalign);
    stop();
    SDL_AudioCVT cvt;
    SDL_BuildAudioCVT(&cvt, sdlformat_, static_cast<Uint8>(format_.channels), static_cast<int>(format_.rate),
                      AUDIO_S16SYS, devicechannels, devicerate);
    if (len == 0) {
        // Shorter than one sample frame: nothing to convert, the buffer plays silence. (An empty
        // vector may hold no storage at all, so it must never be handed to memcpy or SDL.)
        converted_.clear();
    } else if (cvt.needed == 0) {
        converted_.assign(raw_.begin(), raw_.begin() + len);
    } else {
        converted_.assign(static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult), 0);
        std::memcpy(converted_.data(), raw_.data(), static_cast<size_t>(len));
        cvt.buf = converted_.data();
        cvt.len = len;
        if (SDL_ConvertAudio(&cvt) != 0)
            cvt.len_cvt = 0;
        converted_.resize(static_cast<size_t>(cvt.len_cvt) / devicebytesperframe * devicebytesperframe);
    }
    converted_.shrink_to_fit();
    raw_.clear();
    raw_.shrink_to_fit();
    hasconverted_ = true;
    chunk_->abuf = converted_.data();
    chunk_->alen = static_cast<Uint32>(converted_.size());
}

void SoundBuffer::setpan(int32_t pan) { pan_ = pan; }

void SoundBuffer::play() {
    if (!audioisopen() || generation_ != audiogeneration() || playing())
        return;
    if (!hasconverted_)
        convert();
    if (converted_.empty())
        return;
    // Any voice that has finished is free. SDL_mixer drops a voice's effects when it finishes, so the
    // pan is registered anew on the chosen voice for every play.
    const int voice = freevoice();
    if (voice < 0)
        return;
    const PanGains g = pangains(pan_);
    Mix_UnregisterAllEffects(voice);
    voicegains[static_cast<size_t>(voice)] = g;
    Mix_RegisterEffect(voice, panvoice, nullptr, &voicegains[static_cast<size_t>(voice)]);
    Mix_VolumeChunk(chunk_.get(), mixvolume(effectspercent));
    if (Mix_PlayChannel(voice, chunk_.get(), 0) == voice)
        channel_ = voice;
}

void SoundBuffer::stop() {
    if (playing())
        Mix_HaltChannel(channel_);
    channel_ = -1;
}

uint32_t SoundBuffer::getstatus() const {
    // A finished voice still names its last chunk: it must both play and play this buffer.
    if (channel_ < 0 || !audioisopen() || generation_ != audiogeneration())
        return 0;
    return Mix_Playing(channel_) && Mix_GetChunk(channel_) == chunk_.get() ? statusplaying : 0;
}

} // namespace plat
