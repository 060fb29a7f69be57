// Screenshots: the 8-bit frame on screen and its palette copied on the window thread, encoded to PNG
// with libpng's simplified API on a task thread, and written whole under a name from the date and time;
// in the browser, the same PNG offered to the player as a download of that name.
#include "platform/video/screenshot.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/core/atomicwrite.h"
#include "platform/core/page.h"
#include "platform/core/task.h"
#include "platform/core/xdg.h"
#include "platform/video/video.h"

namespace plat {
namespace {

constexpr int samenamelimit = 100;  // screenshots in one second before giving up on a free name

// One screenshot on its way to the disk.
struct Job {
    std::vector<uint8_t> pixels;
    PaletteEntries palette{};
    int32_t w = 0, h = 0;
    std::string caption;  // the application's, which names the folder
    std::string app;      // lower case: the prefix of messages and of the file's name
    std::string name;
    std::atomic<bool> done{false};
    std::unique_ptr<Task> task;
};

std::vector<std::unique_ptr<Job>> jobs;
std::mutex lastlock;
std::string lastpath;
std::function<void()> writehook;

std::string lowercase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void fail(const Job& j, const std::string& where, const std::string& why) {
    std::fprintf(stderr, "%s: screenshot not saved: %s: %s\n", j.app.c_str(), where.c_str(), why.c_str());
}

// On the task thread, so that the frame loop reads no file for it: the picture, the folder, a free name.
void save(Job& j) {
    const std::string folder = screenshotfolder(j.caption);
    std::string why;
    const std::vector<uint8_t> png = encodepng(j.pixels, j.palette, j.w, j.h, why);
    if (png.empty()) {
        fail(j, j.name, why);
        return;
    }
    if (onpage()) {
        // The page's file system lives as long as the tab: the picture leaves the browser as a download.
        pagedownload(j.name, png);
        std::printf("%s: screenshot offered as %s\n", j.app.c_str(), j.name.c_str());
        std::fflush(stdout);
        return;
    }
    if (folder.empty()) {
        fail(j, j.name, "no pictures folder: neither HOME nor the password database names a home");
        return;
    }
    // Made as the player's other folders are, under the umask, as the pictures in it are: it holds
    // pictures to show, not private settings.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        fail(j, folder, ec.message());
        return;
    }
    const std::string stem = j.name.substr(0, j.name.size() - 4);
    const std::unique_ptr<AtomicFile> file =
        AtomicFile::create(folder + "/" + j.name, AtomicFile::Naming::fresh, why);
    if (!file || !file->write(png.data(), png.size(), why)) {
        fail(j, file ? file->target() : folder, why);
        return;
    }
    if (writehook)
        writehook();
    // Never over an earlier screenshot, even one written a moment ago by another task.
    for (int n = 1; n <= samenamelimit; ++n) {
        if (n > 1)
            file->retarget(folder + "/" + stem + "-" + std::to_string(n) + ".png");
        if (file->commit(why)) {
            std::printf("%s: screenshot saved as %s\n", j.app.c_str(), file->target().c_str());
            std::fflush(stdout);
            const std::lock_guard<std::mutex> hold(lastlock);
            lastpath = file->target();
            return;
        }
        if (!file->taken()) {
            fail(j, file->target(), why);
            return;
        }
    }
    fail(j, folder, "no free name for " + j.name);
}

// Finished tasks are waited for (at once) and let go.
void reap() {
    std::erase_if(jobs, [](const std::unique_ptr<Job>& j) {
        if (!j->done)
            return false;
        j->task->wait();
        return true;
    });
}

} // namespace

std::vector<uint8_t> encodepng(const std::vector<uint8_t>& pixels, const PaletteEntries& palette, int32_t w, int32_t h,
                               std::string& why) {
    if (w <= 0 || h <= 0 || pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        why = "no picture";
        return {};
    }
    std::vector<png_byte> colourmap(3 * palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        colourmap[3 * i] = palette[i].red;
        colourmap[3 * i + 1] = palette[i].green;
        colourmap[3 * i + 2] = palette[i].blue;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(palette.size());
    png_alloc_size_t size = 0;
    // The first call measures, the second writes.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), w, colourmap.data()) == 0) {
        why = image.message;
        return {};
    }
    std::vector<uint8_t> out(size);
    if (png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), w, colourmap.data()) == 0) {
        why = image.message;
        return {};
    }
    out.resize(size);
    return out;
}

std::string screenshotfolder(const std::string& app) {
    const std::string pictures = picturesfolder();
    return pictures.empty() ? std::string() : pictures + "/" + app;
}

std::string screenshotname(const std::string& app, int64_t when) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y-%m-%d-%H%M%S.png", &local);
    return lowercase(app) + stamp;
}

void screenshot(const std::string& app) {
    reap();
    auto j = std::make_unique<Job>();
    // The copy is all the frame loop pays for.
    if (!screenframe(j->pixels, j->palette, j->w, j->h))
        return;
    j->caption = app;
    j->app = lowercase(app);
    j->name = screenshotname(app, static_cast<int64_t>(std::time(nullptr)));
    Job* raw = j.get();
    j->task = std::make_unique<Task>([raw] {
        save(*raw);
        raw->done = true;
    });
    jobs.push_back(std::move(j));
}

void screenshotswait() {
    for (const std::unique_ptr<Job>& j : jobs)
        j->task->wait();
    jobs.clear();
}

std::string lastscreenshot() {
    const std::lock_guard<std::mutex> hold(lastlock);
    return lastpath;
}

void setscreenshotwritehook(std::function<void()> hook) { writehook = std::move(hook); }

} // namespace plat
