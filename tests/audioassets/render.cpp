// audioassets_render: plays a MIDI file through SDL_mixer and the installed soundfont into a WAV file,
// without a sound card (SDL's disk audio driver), and prints its length and levels, for listening
// to and measuring the generated music.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/writers.h"

namespace {

constexpr int rate = 44100;
constexpr const char* soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

double dbfs(double v) {
    return v > 0 ? 20 * std::log10(v / 32768.0) : -120.0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: audioassets_render IN.mid OUT.wav [PLAYS]\n");
        return 2;
    }
    int plays = argc > 3 ? std::atoi(argv[3]) : 1;
    std::string raw = std::string(argv[2]) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // render as fast as the synthesiser can
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(rate, AUDIO_S16LSB, 2, 1024) != 0) {
        std::fprintf(stderr, "audio: %s\n", SDL_GetError());
        return 1;
    }
    Mix_SetSoundFonts(soundfont);
    Mix_Music* music = Mix_LoadMUS(argv[1]);
    if (!music) {
        std::fprintf(stderr, "load: %s\n", Mix_GetError());
        return 1;
    }
    Mix_PlayMusic(music, plays);
    while (Mix_PlayingMusic())
        SDL_Delay(5);
    Mix_FreeMusic(music);
    Mix_CloseAudio();
    SDL_Quit();

    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(raw);
    // The disk driver writes silence while the soundfont loads; drop that lead-in (whole frames).
    size_t lead = 0;
    while (lead + 4 <= bytes.size() && bytes[lead] == 0 && bytes[lead + 1] == 0 && bytes[lead + 2] == 0 &&
           bytes[lead + 3] == 0)
        lead += 4;
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(lead));
    // Likewise the silence written between the end of the music and the closing of the device.
    while (bytes.size() >= 4 && bytes[bytes.size() - 1] == 0 && bytes[bytes.size() - 2] == 0 &&
           bytes[bytes.size() - 3] == 0 && bytes[bytes.size() - 4] == 0)
        bytes.resize(bytes.size() - 4);
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    std::ofstream out(argv[2], std::ios::binary);
    auto wav = writers::wave(2, rate, 16, bytes);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));

    size_t frames = s.size() / 2;
    int peak = 0;
    size_t clipped = 0;
    for (int16_t v : s) {
        peak = std::max(peak, std::abs(static_cast<int>(v)));
        clipped += (v == 32767 || v == -32768);
    }
    std::printf("%s: %.2f s, peak %.1f dBFS, %zu clipped samples\n", argv[1], frames / double(rate), dbfs(peak),
                clipped);
    // RMS level per second, to see the form of the piece and any gap.
    for (size_t start = 0; start < frames; start += rate) {
        double sum = 0;
        size_t end = std::min(frames, start + rate);
        for (size_t i = 2 * start; i < 2 * end; ++i)
            sum += double(s[i]) * s[i];
        std::printf("%3zu:%5.1f%s", start / rate, dbfs(std::sqrt(sum / (2.0 * (end - start)))),
                    (start / rate) % 10 == 9 ? "\n" : " ");
    }
    std::printf("\n");
    return 0;
}
