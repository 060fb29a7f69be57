// Fuzz target: the `stuffs` commands on arbitrary bytes as an archive; they must answer, never crash.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "archive/stuff.h"
#include "commands.h"
#include "fuzzdir.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::enterscratchdir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::writefile("fuzz.stf", data, size);
    std::ostringstream out, err;
    stuffs::run({"list", "fuzz.stf"}, out, err);
    stuffs::run({"check", "fuzz.stf"}, out, err);
    // Extract the first member the listing names (or a name that is not there) to a fixed file.
    std::string first = out.str().substr(0, out.str().find('\t'));
    stuffs::run({"extract", "fuzz.stf", first, "member.bin"}, out, err);
    return 0;
}
