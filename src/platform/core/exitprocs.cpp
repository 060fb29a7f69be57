// Exit-routine registry.
#include "platform/core/exitprocs.h"

#include <vector>

namespace plat {
namespace {
// Built on first use, so registration works even during static initialisation.
std::vector<ExitProc>& procs() {
    static std::vector<ExitProc> list;
    return list;
}
} // namespace

void addexitproc(ExitProc proc) { procs().push_back(proc); }

void runexitprocs() {
    auto& list = procs();
    while (!list.empty()) {
        ExitProc p = list.back();
        // Removed before the call, so a routine may itself register more or call runexitprocs.
        list.pop_back();
        p();
    }
}

} // namespace plat
