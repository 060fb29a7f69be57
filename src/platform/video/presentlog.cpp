// The present log in memory and in the file named by DORVEL_PRESENT_LOG.
#include "platform/video/presentlog.h"

#include <cstdlib>
#include <vector>

#include "platform/video/frameclock.h"
#include "platform/video/videotesting.h"

namespace plat {

namespace {

// The file is flushed at least this often, so that a watcher outside sees the game's progress.
constexpr uint64_t logflushus = video::microseconds / 2;

bool recording = false;
std::vector<PresentRecord> records;

} // namespace

void setpresentrecording(bool on) {
    recording = on;
    records.clear();
}

const std::vector<PresentRecord>& presentlog() { return records; }

const char* pathname(PresentPath path) {
    switch (path) {
    case PresentPath::surface: return "surface";
    case PresentPath::plain: return "plain";
    case PresentPath::smooth: return "smooth";
    }
    return "unknown";
}

namespace video {

void PresentLogFile::open(uint64_t now) {
    const char* path = std::getenv("DORVEL_PRESENT_LOG");
    if (path == nullptr || *path == 0)
        return;
    file_.reset(std::fopen(path, "a"));
    lastflush_ = now;
}

void PresentLogFile::write(const PresentRecord& rec) {
    if (!file_)
        return;
    std::fprintf(file_.get(), "%llu %llu %llu %s\n", static_cast<unsigned long long>(rec.us),
                 static_cast<unsigned long long>(rec.frame), static_cast<unsigned long long>(rec.palette),
                 pathname(rec.path));
    if (rec.us >= lastflush_ + logflushus || rec.us < lastflush_) {
        std::fflush(file_.get());
        lastflush_ = rec.us;
    }
}

void PresentLogFile::flush() {
    if (file_)
        std::fflush(file_.get());
}

void logpresent(PresentLogFile& file, const PresentRecord& rec) {
    if (recording)
        records.push_back(rec);
    file.write(rec);
}

} // namespace video
} // namespace plat
