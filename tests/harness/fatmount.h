// A FAT file system for one test: an image made with mkfs.vfat and mounted with fusefat (FUSE, no
// kernel module), where there are no hard links, no O_TMPFILE and no rename that refuses to replace,
// as on a USB stick or many network mounts. Mounting needs root; unmounted on destruction, whatever
// the test did.
#pragma once

#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace harness {

class fatmount {
public:
    // The image `image` of `kilobytes`, mounted on the folder `at` (made when missing). why() says
    // what failed when mounted() is false.
    fatmount(const std::filesystem::path& image, const std::filesystem::path& at, int kilobytes = 8192) : at_(at) {
        if (::geteuid() != 0) {
            why_ = "mounting a FAT image needs root";
            return;
        }
        std::error_code ec;
        std::filesystem::create_directories(at, ec);
        if (std::system(("mkfs.vfat -C '" + image.string() + "' " + std::to_string(kilobytes) + " >/dev/null").c_str()) != 0) {
            why_ = "mkfs.vfat (package dosfstools) failed";
            return;
        }
        if (std::system(("fusefat -o rw+ '" + image.string() + "' '" + at.string() + "' >/dev/null 2>&1").c_str()) != 0) {
            why_ = "fusefat (packages fusefat and fuse) failed";
            return;
        }
        mounted_ = true;
        struct statfs sf {};
        if (::statfs(at.c_str(), &sf) != 0 || sf.f_type != fusemagic)
            why_ = "the folder is no FUSE mount";
    }
    ~fatmount() {
        if (mounted_)
            static_cast<void>(std::system(("fusermount -u '" + at_.string() + "'").c_str()));
    }
    fatmount(const fatmount&) = delete;
    fatmount& operator=(const fatmount&) = delete;

    bool mounted() const { return mounted_ && why_.empty(); }
    bool needsroot() const { return ::geteuid() != 0; }
    const std::string& why() const { return why_; }

private:
    static constexpr long fusemagic = 0x65735546;
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace harness
