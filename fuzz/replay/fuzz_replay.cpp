// Fuzz target: arbitrary bytes read as a recorded run. Refusal is a fine outcome; a file that is
// accepted must walk to its end, and encoding its frames again must give a file that reads back to
// the same frames, hashes and end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shell/options.h"
#include "shell/replayfile.h"

namespace {

[[noreturn]] void bug() { __builtin_trap(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<replay::trecording> rec;
    try {
        rec.emplace(replay::trecording::parse(std::vector<uint8_t>(data, data + size), dorvelversion));
    } catch (const replay::tbadrecording&) {
        return 0;
    }
    // Frame by frame, without holding them all: inputs of 64 KiB can hold hundreds of thousands.
    replay::tencoder again(dorvelversion, rec->header().seed, rec->header().datadigest);
    replay::trecording::cursor walk(*rec);
    replay::tstep step;
    uint32_t frames = 0;
    while (walk.next(step)) {
        if (step.checks.has_value() != again.hashdue())
            bug();
        again.frame(step.input, step.checks.value_or(replay::tchecks{}));
        ++frames;
    }
    if (frames != rec->frames())
        bug();
    again.end(rec->last());
    const replay::trecording back = replay::trecording::parse(again.take(), dorvelversion);
    if (back.frames() != rec->frames() || back.last() != rec->last() || back.header().seed != rec->header().seed ||
        back.header().datadigest != rec->header().datadigest)
        bug();
    replay::trecording::cursor first(*rec), second(back);
    replay::tstep a, b;
    while (first.next(a)) {
        if (!second.next(b) || !(a.input == b.input) || a.checks != b.checks)
            bug();
    }
    if (second.next(b))
        bug();
    return 0;
}
