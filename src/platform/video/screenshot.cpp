// Screenshots: the frame on screen copied on the window thread, encoded to PNG with libpng on a task
// thread, written into the pictures folder under a name from the date and time.
#include "platform/video/screenshot.h"

#include <png.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/core/task.h"
#include "platform/video/video.h"

namespace plat {
namespace {

constexpr int32_t framew = 640;
constexpr int32_t frameh = 480;
constexpr int samenamelimit = 100;  // screenshots in one second before giving up on a free name

// One screenshot on its way to the disk.
struct job {
    std::vector<uint32_t> pixels;
    std::string folder;
    std::string name;
    std::atomic<bool> done{false};
    std::unique_ptr<Task> task;
};

std::vector<std::unique_ptr<job>> jobs;
std::mutex lastlock;
std::string lastpath;

// libpng reports errors through a callback that must not return: it jumps back to writepng.
struct pngerror {
    std::jmp_buf jump;
    char text[256];
};

void onpngerror(png_structp png, png_const_charp message) {
    auto* e = static_cast<pngerror*>(png_get_error_ptr(png));
    std::snprintf(e->text, sizeof e->text, "%s", message);
    std::longjmp(e->jump, 1);
}

void onpngwarning(png_structp, png_const_charp) {}

// The encoding itself. Nothing with a destructor lives here, so that libpng's jump out of an error
// leaves nothing behind; the rows are prepared by the caller.
const char* encode(std::FILE* f, png_bytep* rows, int32_t w, int32_t h, const png_color* colours, int ncolours,
                   pngerror* err) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, err, onpngerror, onpngwarning);
    if (png == nullptr)
        return "out of memory";
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    if (setjmp(err->jump) != 0) {
        png_destroy_write_struct(&png, &info);
        return err->text;
    }
    png_init_io(png, f);
    if (ncolours > 0) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, colours, ncolours);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    } else {
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}

std::string homefolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return ".";
}

void fail(const std::string& where, const std::string& why) {
    std::fprintf(stderr, "dorvel: screenshot not saved: %s: %s\n", where.c_str(), why.c_str());
}

// On the task thread: the folder, a free name, the file.
void save(job& j) {
    std::error_code ec;
    std::filesystem::create_directories(j.folder, ec);
    if (ec) {
        fail(j.folder, ec.message());
        return;
    }
    const std::string stem = j.name.substr(0, j.name.size() - 4);
    for (int n = 1; n <= samenamelimit; ++n) {
        const std::string path = j.folder + "/" + (n == 1 ? j.name : stem + "-" + std::to_string(n) + ".png");
        // "x": never over an earlier screenshot, even one written a moment ago by another task.
        std::FILE* f = std::fopen(path.c_str(), "wbx");
        if (f == nullptr) {
            if (errno == EEXIST)
                continue;
            fail(path, std::strerror(errno));
            return;
        }
        std::string why = writepng(f, j.pixels, framew, frameh);
        if (std::fclose(f) != 0 && why.empty())
            why = std::strerror(errno);
        if (!why.empty()) {
            std::remove(path.c_str());
            fail(path, why);
            return;
        }
        std::printf("dorvel: screenshot saved as %s\n", path.c_str());
        std::fflush(stdout);
        const std::lock_guard<std::mutex> hold(lastlock);
        lastpath = path;
        return;
    }
    fail(j.folder, "no free name for " + j.name);
}

// Finished tasks are waited for (at once) and let go.
void reap() {
    std::erase_if(jobs, [](const std::unique_ptr<job>& j) {
        if (!j->done)
            return false;
        j->task->wait();
        return true;
    });
}

} // namespace

std::string writepng(std::FILE* f, const std::vector<uint32_t>& pixels, int32_t w, int32_t h) {
    if (f == nullptr || w <= 0 || h <= 0 || pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return "no picture";
    // The colours in order of first appearance; more than 256 and the picture is written as RGB.
    std::unordered_map<uint32_t, uint8_t> index;
    std::vector<png_color> colours;
    for (const uint32_t p : pixels) {
        if (index.count(p) != 0)
            continue;
        if (colours.size() == 256) {
            colours.clear();
            break;
        }
        index.emplace(p, static_cast<uint8_t>(colours.size()));
        colours.push_back({static_cast<png_byte>(p >> 16), static_cast<png_byte>(p >> 8), static_cast<png_byte>(p)});
    }
    const size_t stride = static_cast<size_t>(w) * (colours.empty() ? 3 : 1);
    std::vector<png_byte> data(stride * static_cast<size_t>(h));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        if (colours.empty()) {
            data[i * 3] = static_cast<png_byte>(p >> 16);
            data[i * 3 + 1] = static_cast<png_byte>(p >> 8);
            data[i * 3 + 2] = static_cast<png_byte>(p);
        } else {
            data[i] = index[p];
        }
    }
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = data.data() + y * stride;
    pngerror err{};
    const char* why = encode(f, rows.data(), w, h, colours.data(), static_cast<int>(colours.size()), &err);
    if (why != nullptr)
        return why;
    // What the stream still holds goes to the file now: a full disk shows here at the latest.
    if (std::fflush(f) != 0 || std::ferror(f) != 0)
        return std::strerror(errno != 0 ? errno : EIO);
    return {};
}

std::string screenshotfolder() {
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures != nullptr && *pictures != 0)
        return std::string(pictures) + "/Dorvel";
    return homefolder() + "/Pictures/Dorvel";
}

std::string screenshotname(int64_t when) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "dorvel-%Y-%m-%d-%H%M%S.png", &local);
    return name;
}

void screenshot() {
    reap();
    const std::vector<uint32_t>& frame = lastframe();
    if (frame.size() != static_cast<size_t>(framew) * frameh)
        return;
    auto j = std::make_unique<job>();
    j->pixels = frame;  // the copy is all the frame loop pays for
    j->folder = screenshotfolder();
    j->name = screenshotname(static_cast<int64_t>(std::time(nullptr)));
    job* raw = j.get();
    j->task = std::make_unique<Task>([raw] {
        save(*raw);
        raw->done = true;
    });
    jobs.push_back(std::move(j));
}

void screenshotswait() {
    for (const std::unique_ptr<job>& j : jobs)
        j->task->wait();
    jobs.clear();
}

std::string lastscreenshot() {
    const std::lock_guard<std::mutex> hold(lastlock);
    return lastpath;
}

} // namespace plat
