// The recorded-run file: what one frame's state procedure saw as input, written as changes from the
// frame before, with the hashes of the game's state and of the picture every 60 frames; its encoder
// and its checking reader. No SDL, no globals: the game, the tests and the fuzzer use it alike. The
// layout is described in docs/replays.md.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

inline constexpr char filemagic[8] = {'D', 'O', 'R', 'V', 'R', 'U', 'N', 0x1A};
inline constexpr uint16_t formatversion = 2;
// The hashes follow every frame whose number (1, 2, … from start-up) is a multiple of this.
inline constexpr uint32_t hashinterval = 60;
inline constexpr size_t typedlimit = 6;
// Files larger than this are refused before they are read.
inline constexpr uint64_t largestfile = uint64_t{64} << 20;

// The input one frame's state procedure saw: the window's input fields as they stood when the frame
// began, and the answers key polling gave during the frame (the game's virtual keys).
struct tframeinput {
    int32_t mousex = 0;
    int32_t mousey = 0;
    bool clicked = false;
    bool enterdown = false;
    bool escdown = false;
    std::string typed;       // at most six characters
    std::bitset<256> keys;   // virtual keys held, of those the game has polled so far
    friend bool operator==(const tframeinput&, const tframeinput&) = default;
};

// What playback compares after a frame: the hash of the game's own state (the same on every build of
// a version, whatever its pictures) and the hash of the picture on screen (the same only where the
// game's data is).
struct tchecks {
    uint64_t state = 0;
    uint64_t picture = 0;
    friend bool operator==(const tchecks&, const tchecks&) = default;
};

// A file that cannot be played: one line for the player, without the file's name.
class tbadrecording : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a recording into memory as the run goes; `take` hands over what is ready for the file.
class tencoder {
public:
    // `datadigest`: the digest of the game data the pictures were drawn from.
    tencoder(std::string_view gameversion, uint64_t seed, uint64_t datadigest);
    // The frame about to be added needs its hashes: its number is a multiple of the interval.
    bool hashdue() const { return (frames_ + 1) % hashinterval == 0; }
    // Adds the next frame; `checks` are stored only when hashdue() held.
    void frame(const tframeinput& input, const tchecks& checks = {});
    // Ends the file: the frame count and the hashes after the last frame.
    void end(const tchecks& last);
    uint32_t frames() const { return frames_; }
    // The bytes encoded since the last call. Frames without change are held back in a run until
    // something changes, a hash is due or the file ends.
    std::vector<uint8_t> take();

private:
    void flushrun();
    std::vector<uint8_t> out_;
    tframeinput last_;
    uint32_t frames_ = 0;
    uint32_t run_ = 0;
    bool ended_ = false;
};

struct theader {
    uint16_t format = 0;
    std::string gameversion;
    uint64_t seed = 0;
    uint64_t datadigest = 0;
};

// One step through a recording's frames.
struct tstep {
    tframeinput input;             // the frame's input, whole
    std::optional<tchecks> checks;  // the hashes stored after this frame, when there are
};

// A recording read whole and checked from end to end: every record well formed, the hashes where
// they belong, the end record present and agreeing. Only a checked recording can be played, so
// playback meets no surprises.
class trecording {
public:
    // Throws tbadrecording: not a recording, made by another version of the game (another format or
    // game version: it cannot be checked), truncated or damaged.
    static trecording parse(std::vector<uint8_t> bytes, std::string_view gameversion);
    // Reads a file (at most `largestfile` bytes) and parses it; a file that cannot be read is a
    // tbadrecording as well.
    static trecording load(const std::string& path, std::string_view gameversion);

    const theader& header() const { return header_; }
    uint32_t frames() const { return frames_; }
    const tchecks& last() const { return last_; }

    // Walks the frames in order.
    class cursor {
    public:
        explicit cursor(const trecording& r);
        // The next frame; false after the last one.
        bool next(tstep& step);
        uint32_t frame() const { return frame_; }  // frames stepped over so far

    private:
        const trecording* rec_;
        size_t at_;
        uint32_t frame_ = 0;
        uint32_t runleft_ = 0;
        tframeinput input_;
    };

    // Every frame at once (tests and tools).
    std::vector<tstep> allframes() const;

private:
    trecording() = default;
    std::vector<uint8_t> bytes_;
    theader header_;
    size_t body_ = 0;  // offset of the first record
    uint32_t frames_ = 0;
    tchecks last_;
};

// Encodes a whole run from its steps (every hash due present), ending with `last`.
std::vector<uint8_t> encode(const theader& header, const std::vector<tstep>& steps, const tchecks& last);

} // namespace replay
