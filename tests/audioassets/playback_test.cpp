// Plays the generated main tune through SDL_mixer and the installed soundfont under SDL's disk
// audio driver, and checks that a few seconds of the capture are music: audible and not clipped.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int rate = 44100;  // the rate the game opens the device at
constexpr double seconds = 4;

TEST(playback, MainTuneSoundsThroughTheSoundfont) {
    if (!fs::exists(soundfont))
        GTEST_SKIP() << "soundfont not installed: " << soundfont;
    fs::path dir = fs::temp_directory_path() / ("audioassets-play-" + std::to_string(getpid()));
    fs::remove_all(dir);
    std::string command = std::string("\"") + AUDIOGEN_PATH + "\" \"" + dir.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::path capture = dir / "capture.raw";

    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // no real-time pacing: render as fast as possible
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(rate, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
    Mix_SetSoundFonts(soundfont);
    Mix_Music* music = Mix_LoadMUS((dir / "mid.mid").c_str());
    ASSERT_NE(music, nullptr) << Mix_GetError();
    // The driver has been writing silence while the soundfont loaded, and writes it as fast as it can
    // until the play takes hold, however long this thread waits for the CPU meanwhile: the music is
    // found by its first sound (the tune begins on its first tick), and the capture is waited for
    // until it holds `seconds` after that.
    const auto written = [&] { return static_cast<size_t>(fs::file_size(capture)) & ~size_t{3}; };
    const size_t before = written();
    ASSERT_EQ(Mix_PlayMusic(music, -1), 0) << Mix_GetError();
    const size_t started = written();
    const size_t length = static_cast<size_t>(seconds * rate) * 4;
    size_t first = SIZE_MAX;
    for (size_t scanned = before; first == SIZE_MAX; SDL_Delay(10)) {
        const size_t now = written();
        std::ifstream in(capture, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(scanned));
        std::vector<char> got(now - scanned);
        in.read(got.data(), static_cast<std::streamsize>(got.size()));
        for (size_t i = 0; i + 4 <= got.size() && first == SIZE_MAX; i += 4)
            if (got[i] | got[i + 1] | got[i + 2] | got[i + 3])
                first = scanned + i;
        scanned = now;
        // The play took hold within two blocks of `started`: no sound a second of the device's time
        // after that, and there never will be.
        ASSERT_TRUE(first != SIZE_MAX || scanned < started + rate * 4) << "the music never sounded";
    }
    while (written() < first + length)
        SDL_Delay(10);
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    Mix_CloseAudio();
    SDL_Quit();

    std::ifstream in(capture, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove_all(dir);
    size_t count = static_cast<size_t>(seconds * rate) * 2;
    ASSERT_GE(bytes.size(), first + 2 * count) << "less than " << seconds << " s of music captured";
    double sum = 0;
    size_t clipped = 0;
    for (size_t i = 0; i < count; ++i) {
        auto v = static_cast<int16_t>(bytes[first + 2 * i] | (bytes[first + 2 * i + 1] << 8));
        sum += double(v) * v;
        clipped += (v == 32767 || v == -32768);
    }
    double rms = 20 * std::log10(std::sqrt(sum / count) / 32768 + 1e-12);
    EXPECT_GT(rms, -35) << "the music is (nearly) silent";
    EXPECT_LT(rms, -8) << "the music is far too loud";
    EXPECT_EQ(clipped, 0u);
}

} // namespace
