// Run-time file services on stdio, with errors turned into InOutError.
#include "platform/core/file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace plat {

std::optional<ReadFile> ReadFile::open(const std::string& path) {
    struct stat st {};
    // Checked first because fopen can open a directory for reading on Linux and fail only at the
    // read.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return std::nullopt;
    return ReadFile(std::move(f), path, static_cast<int64_t>(st.st_size));
}

ReadFile::ReadFile(std::unique_ptr<std::FILE, Closer> f, std::string path, int64_t size)
    : file_(std::move(f)), path_(std::move(path)), size_(size) {}

void ReadFile::read(void* dst, size_t n) {
    if (n == 0)
        return;
    // Compares with what is left, as pos_ + n could overflow; pos_ never passes size_. With size
    // 10 and position 8, asking for 3 throws (3 > 2) before any byte is read.
    if (static_cast<uint64_t>(n) > static_cast<uint64_t>(size_ - pos_))
        throw InOutError("read past the end of " + path_);
    size_t got = std::fread(dst, 1, n, file_.get());
    pos_ += static_cast<int64_t>(got);
    if (got != n)
        throw InOutError("read failed in " + path_);
}

void ReadFile::seek(int64_t pos) {
    // The end itself is allowed: there a read of 0 bytes succeeds and any longer one throws.
    if (pos < 0 || pos > size_)
        throw InOutError("seek outside " + path_);
    if (std::fseek(file_.get(), static_cast<long>(pos), SEEK_SET) != 0)
        throw InOutError("seek failed in " + path_);
    pos_ = pos;
}

void writefile(const std::string& path, const void* data, size_t n) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f)
        throw InOutError("cannot create " + path);
    if (n != 0 && std::fwrite(data, 1, n, f.get()) != n)
        throw InOutError("cannot write " + path);
    // Closing flushes the buffer, so a full disk may show only here. release() gives up ownership
    // first, or the deleter would close the file twice.
    if (std::fclose(f.release()) != 0)
        throw InOutError("cannot write " + path);
}

bool fileexists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Removes a symbolic link itself, whereas fileexists looks at the file it leads to.
bool deletefile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

} // namespace plat
