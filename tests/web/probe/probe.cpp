// A probe of the web build's libraries, not the game: opens SDL's video on the page's canvas, paints
// it through the window surface (or, with the "renderer" argument, through an SDL renderer), opens
// the audio device, loads an OGG Vorbis tune from memory both as music (Mix_LoadMUS_RW, its loop
// tags read) and as a decoded chunk, and writes a paletted PNG with libpng into the in-memory file
// system, handed to the page as a Blob (as a screenshot would be offered for download). It reports
// what it saw to the page as one JSON object in window.probe, which the test reads; a failure is
// reported the same way, with the library's error.
#include <SDL.h>
#include <SDL_mixer.h>
#include <emscripten.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

EM_JS(void, report, (const char* json), {
    window.probe = JSON.parse(UTF8ToString(json));
});

// The file's bytes as a Blob on the page, the way a download is offered.
EM_JS(void, offerpng, (const char* path), {
    window.probePng = new Blob([FS.readFile(UTF8ToString(path))], {type: 'image/png'});
});

namespace {

// Paints the four quarters of the canvas in four colours the test looks for.
constexpr Uint8 quarters[4][3] = {{0xff, 0x00, 0x00}, {0x00, 0xff, 0x00}, {0x00, 0x00, 0xff}, {0xff, 0xff, 0x00}};
constexpr int width = 320, height = 240;

std::string failed(const std::string& what, const std::string& why) {
    std::string json = "{\"ok\":false,\"error\":\"";
    for (char c : what + ": " + why) {
        if (c == '"' || c == '\\')
            json += '\\';
        json += c;
    }
    return json + "\"}";
}

std::string fail(const std::string& what) {
    return failed(what, SDL_GetError());
}

// A 4 x 2 picture in a 4-colour palette, the quarters' colours over their reverse, written the way
// the game writes a screenshot: libpng onto a FILE*, 8-bit paletted.
bool writepng(const char* path, std::string& error) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        error = "cannot open the file";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "libpng failed";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, 4, 2, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4];
    for (int i = 0; i < 4; ++i)
        palette[i] = {quarters[i][0], quarters[i][1], quarters[i][2]};
    png_set_PLTE(png, info, palette, 4);
    png_byte top[4] = {0, 1, 2, 3}, bottom[4] = {3, 2, 1, 0};
    png_bytep rows[2] = {top, bottom};
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool paintsurface(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        return false;
    for (int q = 0; q < 4; ++q) {
        const SDL_Rect r{(q % 2) * width / 2, (q / 2) * height / 2, width / 2, height / 2};
        SDL_FillRect(surface, &r, SDL_MapRGB(surface->format, quarters[q][0], quarters[q][1], quarters[q][2]));
    }
    return SDL_UpdateWindowSurface(window) == 0;
}

bool paintrenderer(SDL_Window* window, std::string& name) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer)
        return false;
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    name = info.name;
    for (int q = 0; q < 4; ++q) {
        const SDL_Rect r{(q % 2) * width / 2, (q / 2) * height / 2, width / 2, height / 2};
        SDL_SetRenderDrawColor(renderer, quarters[q][0], quarters[q][1], quarters[q][2], 0xff);
        SDL_RenderFillRect(renderer, &r);
    }
    SDL_RenderPresent(renderer);
    return true;
}

std::string run(bool withrenderer) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0)
        return fail("SDL_Init");
    SDL_Window* window = SDL_CreateWindow("probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
    if (!window)
        return fail("SDL_CreateWindow");
    std::string renderername = "surface";
    if (withrenderer ? !paintrenderer(window, renderername) : !paintsurface(window))
        return fail(withrenderer ? "renderer" : "window surface");

    if (Mix_Init(MIX_INIT_OGG) != MIX_INIT_OGG)
        return fail("Mix_Init");
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0)
        return fail("Mix_OpenAudioDevice");

    std::ifstream in("/probe.ogg", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        return failed("/probe.ogg", "not among the embedded files");

    Mix_Music* music = Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!music)
        return fail("Mix_LoadMUS_RW");
    const double loopstart = Mix_GetMusicLoopStartTime(music);
    const double looplength = Mix_GetMusicLoopLengthTime(music);
    const double duration = Mix_MusicDuration(music);
    const bool ogg = Mix_GetMusicType(music) == MUS_OGG;
    if (Mix_PlayMusic(music, -1) != 0)
        return fail("Mix_PlayMusic");

    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!chunk)
        return fail("Mix_LoadWAV_RW");
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    const unsigned frames = chunk->alen / (SDL_AUDIO_BITSIZE(format) / 8 * channels);

    // Which decoders the mixer has: the web build wants OGG and WAV only.
    std::string decoders;
    for (int i = 0; i < Mix_GetNumMusicDecoders(); ++i)
        decoders += std::string(decoders.empty() ? "" : ",") + "\"" + Mix_GetMusicDecoder(i) + "\"";

    // An exception thrown and caught: the game's code relies on them.
    bool caught = false;
    try {
        throw std::runtime_error("probe");
    } catch (const std::exception&) {
        caught = true;
    }

    std::string pngerror;
    if (!writepng("/probe.png", pngerror))
        return failed("PNG", pngerror);
    offerpng("/probe.png");

    SDL_version linked;
    SDL_GetVersion(&linked);
    const SDL_version* mixer = Mix_Linked_Version();
    char json[1024];
    std::snprintf(json, sizeof json,
        "{\"ok\":true,\"sdl\":\"%d.%d.%d\",\"mixer\":\"%d.%d.%d\",\"videodriver\":\"%s\",\"audiodriver\":\"%s\","
        "\"renderer\":\"%s\",\"rate\":%d,\"channels\":%d,\"ogg\":%s,\"loopstart\":%.6f,\"looplength\":%.6f,"
        "\"duration\":%.6f,\"playing\":%s,\"chunkframes\":%u,\"exceptions\":%s,\"musicdecoders\":[%s],"
        "\"libpng\":\"%s\",\"zlib\":\"%s\"}",
        linked.major, linked.minor, linked.patch, mixer->major, mixer->minor, mixer->patch,
        SDL_GetCurrentVideoDriver(), SDL_GetCurrentAudioDriver(), renderername.c_str(), rate, channels,
        ogg ? "true" : "false", loopstart, looplength, duration, Mix_PlayingMusic() ? "true" : "false", frames,
        caught ? "true" : "false", decoders.c_str(), png_get_libpng_ver(nullptr), zlibVersion());
    return json;
}

} // namespace

int main(int argc, char** argv) {
    const bool withrenderer = argc > 1 && std::string(argv[1]) == "renderer";
    report(run(withrenderer).c_str());
    return 0;
}
