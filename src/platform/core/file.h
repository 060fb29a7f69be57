// Run-time file services: read-only binary files, whole-file writes and the input/output error they raise.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace plat {

// The run-time input/output error: thrown by every failing read, seek or write. Game code
// catches it only in the state loop.
class InOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file opened for reading only, addressed in bytes. Closed when the object goes.
class ReadFile {
public:
    // None when the file cannot be opened (missing, refused, or a directory).
    static std::optional<ReadFile> open(const std::string& path);

    // Reads exactly n bytes; a short read throws InOutError.
    void read(void* dst, size_t n);
    // Positions outside 0 … size throw InOutError.
    void seek(int64_t pos);
    int64_t tell() const { return pos_; }
    int64_t size() const { return size_; }
    const std::string& path() const { return path_; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    ReadFile(std::unique_ptr<std::FILE, Closer> f, std::string path, int64_t size);
    std::unique_ptr<std::FILE, Closer> file_;
    std::string path_;
    int64_t size_ = 0;
    int64_t pos_ = 0;
};

// Creates or empties `path` and writes the bytes; any failure throws InOutError.
void writefile(const std::string& path, const void* data, size_t n);
inline void writefile(const std::string& path, const std::string& text) { writefile(path, text.data(), text.size()); }

bool fileexists(const std::string& path);
// Deletes the file; false when it could not be deleted (nothing is thrown).
bool deletefile(const std::string& path);

} // namespace plat
