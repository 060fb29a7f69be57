// The present log: every present's time and the frame and palette it showed, kept in memory for tests
// and appended to the file that DORVEL_PRESENT_LOG names.
#pragma once

#include <cstdio>
#include <memory>

#include "platform/video/videotesting.h"

namespace plat::video {

class PresentLogFile {
public:
    // Opens the file the environment names, if any; `now` starts the flushing interval.
    void open(uint64_t now);
    void write(const PresentRecord& rec);
    void flush();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    uint64_t lastflush_ = 0;
};

// Adds a present to the in-memory log (while recording) and to the file.
void logpresent(PresentLogFile& file, const PresentRecord& rec);

} // namespace plat::video
