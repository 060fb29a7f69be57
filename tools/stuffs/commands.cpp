// The `stuffs` commands: list the directory, copy a member out, pack files, check members.
#include "commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>

#include "archive/pcxmember.h"
#include "archive/stuff.h"
#include "common/writers.h"
#include "platform/core/file.h"

namespace stuffs {
namespace {

constexpr const char* usage =
    "usage: stuffs list ARCHIVE\n"
    "       stuffs extract ARCHIVE MEMBER [OUTFILE]\n"
    "       stuffs pack ARCHIVE FILE...\n"
    "       stuffs check ARCHIVE\n";

// A failure that ends the command with one line on stderr.
struct failure {
    std::string message;
};

std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool endswith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::unique_ptr<tStuff> openarchive(const std::string& path) {
    std::unique_ptr<tStuff> archive = tStuff::create(path);
    if (!archive)
        throw failure{path + ": cannot be opened or is not a Stuffs32 archive"};
    return archive;
}

int list(const std::string& path, std::ostream& out) {
    std::unique_ptr<tStuff> archive = openarchive(path);
    for (const tStuff::entry& e : archive->directory)
        out << tStuff::entryname(e) << '\t' << e.size << '\t' << e.offset << '\n';
    return exitok;
}

// A member name is safe as a file name in the current directory when it names no other directory.
bool safefilename(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Whether both paths name one file: the same device and inode. False when either does not exist.
bool samefile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Writes `destination` whole or not at all: the bytes go into a new temporary file beside it, which
// then replaces the destination in one rename. When anything fails the temporary file is removed and
// whatever the destination held before is left untouched.
void replacefile(const std::string& destination, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path dest(destination);
    std::string temporary = (dest.parent_path() / ("." + dest.filename().string() + ".stuffs-XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw failure{destination + ": cannot be written (" + std::strerror(errno) + ")"};
    // mkstemp makes the file private; give it the permissions a newly created file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    try {
        plat::writefile(temporary, bytes.data(), bytes.size());
    } catch (const plat::InOutError&) {
        ::unlink(temporary.c_str());
        throw failure{destination + ": cannot be written"};
    }
    if (::rename(temporary.c_str(), destination.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw failure{destination + ": cannot be written (" + std::strerror(error) + ")"};
    }
}

int extract(const std::string& path, const std::string& member, const std::string* outfile, std::ostream& err) {
    std::unique_ptr<tStuff> archive = openarchive(path);
    // Looked up quietly first, so that a mistyped name does not leave an "output.txt" behind.
    const int32_t index = archive->findentry(member);
    if (index < 0) {
        err << "stuffs: " << path << ": no member named '" << member << "'\n";
        return exitfailed;
    }
    std::string destination;
    if (outfile) {
        destination = *outfile;
    } else {
        destination = tStuff::entryname(archive->directory[static_cast<size_t>(index)]);
        if (!safefilename(destination)) {
            err << "stuffs: " << path << ": member name '" << destination
                << "' is not a plain file name; give an output file\n";
            return exitfailed;
        }
    }
    // A member named like the archive, or an output file that is the archive under another name,
    // would overwrite the very file being read.
    if (samefile(destination, path)) {
        err << "stuffs: " << destination << ": is the archive itself; give another output file\n";
        return exitfailed;
    }
    archive->selectentry(index);
    archive->checkmember();  // before allocating: a member can never ask for more than the file holds
    std::vector<uint8_t> bytes(static_cast<size_t>(archive->membersize));
    archive->read(bytes.data(), bytes.size());
    replacefile(destination, bytes);
    return exitok;
}

std::string basename(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<uint8_t> readwhole(const std::string& path) {
    std::optional<plat::ReadFile> file = plat::ReadFile::open(path);
    if (!file)
        throw failure{path + ": cannot be opened"};
    std::vector<uint8_t> bytes(static_cast<size_t>(file->size()));
    file->read(bytes.data(), bytes.size());
    return bytes;
}

int pack(const std::string& path, const std::vector<std::string>& files, std::ostream& err) {
    std::vector<writers::member> members;
    uint64_t total = 12;
    for (const std::string& file : files) {
        writers::member m{basename(file), {}};
        if (m.name.empty() || m.name.size() > 32) {
            err << "stuffs: " << file << ": member name must be 1 to 32 bytes long\n";
            return exitfailed;
        }
        for (const writers::member& earlier : members) {
            if (lowered(earlier.name) == lowered(m.name)) {
                err << "stuffs: " << file << ": name '" << m.name << "' already used by '" << earlier.name
                    << "' (names are compared ignoring case)\n";
                return exitfailed;
            }
        }
        m.data = readwhole(file);
        total += 40 + m.data.size();
        // Sizes and offsets are signed 32-bit fields.
        if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            err << "stuffs: " << path << ": archive would exceed 2 GiB\n";
            return exitfailed;
        }
        members.push_back(std::move(m));
    }
    replacefile(path, writers::stuff(members));
    return exitok;
}

int check(const std::string& path, std::ostream& out) {
    std::unique_ptr<tStuff> archive = openarchive(path);
    int problems = 0;
    for (int32_t i = 0; i < archive->entrycount; ++i) {
        const tStuff::entry& e = archive->directory[static_cast<size_t>(i)];
        const std::string name = tStuff::entryname(e);
        const int64_t end = int64_t{e.offset} + e.size;
        if (e.size < 0 || e.offset < 0 || end > archive->filesize()) {
            out << name << ": lies outside the file (offset " << e.offset << ", size " << e.size << ", file "
                << archive->filesize() << " bytes)\n";
            ++problems;
            continue;
        }
        if (!endswith(lowered(name), ".pcx"))
            continue;
        archive->selectentry(i);
        try {
            readpcx(*archive);
        } catch (const plat::InOutError&) {
            out << name << ": picture does not decode\n";
            ++problems;
        }
    }
    return problems == 0 ? exitok : exitfailed;
}

int dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string command = args.empty() ? std::string() : args[0];
    const size_t n = args.size();
    if (command == "list" && n == 2)
        return list(args[1], out);
    if (command == "extract" && (n == 3 || n == 4))
        return extract(args[1], args[2], n == 4 ? &args[3] : nullptr, err);
    if (command == "pack" && n >= 3)
        return pack(args[1], std::vector<std::string>(args.begin() + 2, args.end()), err);
    if (command == "check" && n == 2)
        return check(args[1], out);
    err << usage;
    return exitusage;
}

} // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Every command names its archive second; it is the file a failure message names.
    const std::string archive = args.size() >= 2 ? args[1] : std::string("stuffs");
    try {
        return dispatch(args, out, err);
    } catch (const failure& f) {
        err << "stuffs: " << f.message << '\n';
    } catch (const plat::InOutError& e) {
        err << "stuffs: " << e.what() << '\n';  // every input/output error names its file
    } catch (const std::exception& e) {
        err << "stuffs: " << archive << ": " << e.what() << '\n';
    }
    return exitfailed;
}

} // namespace stuffs
