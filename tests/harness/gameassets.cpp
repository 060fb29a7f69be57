// Stand-in archives for whole-game tests.
#include "gameassets.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace harness {
namespace {

// Builds small archives in memory and writes them to disk. Tables of picture descriptions, each
// built once, are turned by pcxof into PCX files of one flat colour, some with a one-pixel border,
// and the member lists add generated sounds and a one-note MIDI tune. A test can alter such a
// list, for example with dropmember, before writearchive packs it. The same tables answer
// picture(), so a test can work out the pixels it expects from the description that made the file.
std::vector<testpicture> makemain() {
    std::vector<testpicture> list;
    uint8_t seed = 1;
    // Seeds follow the order of the calls, from 1 for Vexlor.pcx to 62 for cursor1.pcx, so a
    // picture inserted in the middle shifts the seed, and with it the green, of all that come
    // after.
    auto add = [&](const std::string& name, int32_t w, int32_t h, uint8_t colour, bool framed) {
        list.push_back({name, w, h, colour, seed++, framed});
    };
    const char* screens[] = {"Vexlor.pcx", "title.pcx", "title2.pcx", "chback.pcx", "quitback.pcx",
                             "crash.pcx",  "win.pcx",   "level1.pcx", "level2.pcx", "level3.pcx",
                             "wall.pcx",   "grate.pcx", "back3.pcx"};
    // The screens take the colours 10 to 22. Every colour in the two tables is used once and none
    // is 0, the index pcxof draws borders with.
    uint8_t colour = 10;
    for (const char* s : screens)
        add(s, 640, 480, colour++, false);
    add("track.pcx", 640, 120, 23, true);
    for (int n = 1; n <= 6; ++n)
        add("yorv" + std::to_string(n) + ".pcx", 60, 100, static_cast<uint8_t>(29 + n), true);
    for (int n = 1; n <= 6; ++n)
        add("zalik" + std::to_string(n) + ".pcx", 61, 101, static_cast<uint8_t>(39 + n), true);
    for (int n = 1; n <= 6; ++n)
        add("wezz" + std::to_string(n) + ".pcx", 62, 98, static_cast<uint8_t>(49 + n), true);
    for (int n = 1; n <= 2; ++n)
        add("vrell" + std::to_string(n) + ".pcx", 48, 32, static_cast<uint8_t>(73 + n), true);
    for (int n = 1; n <= 3; ++n)
        add("fan" + std::to_string(n) + ".pcx", 50, 50, static_cast<uint8_t>(69 + n), true);
    for (int n = 1; n <= 5; ++n)
        add("quorbin" + std::to_string(n) + ".pcx", 44, 44, static_cast<uint8_t>(89 + n), true);
    for (int n = 1; n <= 6; ++n)
        add("trash" + std::to_string(n) + ".pcx", 40, 40, static_cast<uint8_t>(59 + n), true);
    for (int n = 1; n <= 4; ++n)
        add("papa" + std::to_string(n) + ".pcx", 30, 30, static_cast<uint8_t>(85 + n), true);
    add("quit1.pcx", 101, 41, 80, true);
    add("quit2.pcx", 101, 41, 81, true);
    add("god1.pcx", 120, 50, 82, true);
    add("god2.pcx", 120, 50, 83, true);
    add("sorry1.pcx", 121, 51, 84, true);
    add("sorry2.pcx", 121, 51, 85, true);
    add("rlyquit.pcx", 400, 60, 97, true);
    add("damage.pcx", 100, 10, 95, false);
    add("progress.pcx", 100, 10, 96, false);
    add("cursor1.pcx", 16, 17, 98, true);
    return list;
}

std::vector<testpicture> makeextras() {
    std::vector<testpicture> list;
    // Seeds 201 to 206 stay clear of the main pictures' 1 to 62, so no palette is shared between
    // the two lists.
    for (int n = 1; n <= 6; ++n)
        list.push_back({"plovex" + std::to_string(n) + ".pcx", 64, 96, static_cast<uint8_t>(99 + n),
                        static_cast<uint8_t>(200 + n), true});
    return list;
}

// A short 8-bit mono effect.
std::vector<uint8_t> tinywave(uint8_t level) {
    std::vector<uint8_t> samples(551);
    // A square wave around 128, the silence of unsigned 8-bit sound: 20 samples high, 20 low,
    // about 276 Hz for a twentieth of a second. A level above 127 would wrap the high half.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 20) % 2 == 0 ? static_cast<uint8_t>(128 + level) : static_cast<uint8_t>(128 - level);
    return writers::wave(1, 11025, 8, samples);
}

} // namespace

const std::vector<testpicture>& mainpictures() {
    static const std::vector<testpicture> list = makemain();
    return list;
}

const std::vector<testpicture>& extraspictures() {
    static const std::vector<testpicture> list = makeextras();
    return list;
}

// The match is exact, case included, and the main pictures are searched first. The reference
// points into a static list, so it stays good after the call.
const testpicture& picture(const std::string& name) {
    for (const auto* list : {&mainpictures(), &extraspictures()})
        for (const testpicture& p : *list)
            if (p.name == name)
                return p;
    throw std::out_of_range("no test picture " + name);
}

// Entry i is red i, green seed, blue 255 - i, so a pixel tells both its index and its picture:
// track.pcx, colour 23 and seed 14, shows as (23, 14, 232).
writers::pcxpalette paletteof(uint8_t seed) {
    writers::pcxpalette pal{};
    for (int i = 0; i < 256; ++i) {
        pal[3 * i] = static_cast<uint8_t>(i);
        pal[3 * i + 1] = seed;
        pal[3 * i + 2] = static_cast<uint8_t>(255 - i);
    }
    return pal;
}

std::vector<uint8_t> pcxof(const testpicture& p) {
    std::vector<uint8_t> pixels(static_cast<size_t>(p.width) * p.height, p.colour);
    // The border has index 0, which this palette shows as (0, seed, 255).
    if (p.framed) {
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x)
                if (x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1)
                    pixels[static_cast<size_t>(y) * p.width + x] = 0;
    }
    return writers::pcx(p.width, p.height, pixels, paletteof(p.seed));
}

std::vector<uint8_t> tinymidi() {
    // The track length must match its events: three of four bytes each make 12. The delta 0x60 is
    // 96 ticks, one quarter note at the header's division of 96.
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,              // format 0, one track
            'M', 'T', 'r', 'k', 0, 0, 0, 12,                                  // 12 bytes of events
            0x00, 0x90, 60, 64, 0x60, 0x80, 60, 64, 0x00, 0xFF, 0x2F, 0x00};  // one note, end
}

std::vector<writers::member> mainmembers() {
    std::vector<writers::member> members;
    for (const testpicture& p : mainpictures())
        members.push_back({p.name, pcxof(p)});
    uint8_t level = 20;
    // The level rises before each use, so the five effects get 30, 40, 50, 60 and 70 and differ in
    // loudness.
    for (const char* s : {"Bonggg.wav", "hurt3.wav", "hurt1.wav", "BigBoom.wav", "giggle.wav"})
        members.push_back({s, tinywave(level += 10)});
    members.push_back({"mid.mid", tinymidi()});
    return members;
}

std::vector<writers::member> extrasmembers() {
    std::vector<writers::member> members;
    for (const testpicture& p : extraspictures())
        members.push_back({p.name, pcxof(p)});
    members.push_back({"glimmet.mid", tinymidi()});
    return members;
}

// Removes every member of that name and keeps the order of the rest; a name that is not there
// changes nothing.
void dropmember(std::vector<writers::member>& members, const std::string& name) {
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](const writers::member& m) { return m.name == name; }),
                  members.end());
}

void writebytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened is caught here too, as the failed stream ignores the write
    // and stays failed.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void writearchive(const std::string& path, const std::vector<writers::member>& members) {
    writebytes(path, writers::stuff(members));
}

} // namespace harness
