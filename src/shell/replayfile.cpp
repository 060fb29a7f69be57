// The recorded-run file: little-endian records of input changes, runs of unchanged frames, the
// hashes of state and picture, and the end record; written by tencoder, read and checked by trecording.
#include "shell/replayfile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>

namespace replay {
namespace {

// Record tags. A frame record's tag is a set of the parts that follow it, in this order.
constexpr uint8_t partpointer = 0x01;  // i16 x, i16 y
constexpr uint8_t partbuttons = 0x02;  // u8: bit 0 clicked, bit 1 Enter down, bit 2 Esc down
constexpr uint8_t parttyped = 0x04;    // u8 length (0 … 6), then the characters
constexpr uint8_t partkeys = 0x08;     // u8 count (1 … 255), then the virtual keys that changed
// A tag with no bit outside this mask is a frame record. Tag 0 counts too: it stands for one frame
// whose stored input equals the one before.
constexpr uint8_t frameparts = 0x0F;
constexpr uint8_t tagrun = 0x10;       // u8 count (1 … 255): frames without change
constexpr uint8_t taghash = 0x20;      // u64 state hash, u64 picture hash after the frame just read
constexpr uint8_t tagend = 0xFF;       // u32 frame count, u64 state hash, u64 picture hash after the last

constexpr uint8_t buttonclicked = 0x01;
constexpr uint8_t buttonenter = 0x02;
constexpr uint8_t buttonesc = 0x04;
// A run's count is stored in one byte. Hashes every 60 frames already flush a run at 60 or sooner,
// so the cap would matter only with a longer interval.
constexpr uint32_t longestrun = 255;
constexpr size_t longestversion = 32;

void put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }

void putbytes(std::vector<uint8_t>& out, std::string_view bytes) {
    for (const char c : bytes)
        out.push_back(static_cast<uint8_t>(c));
}

template <class T>
void putle(std::vector<uint8_t>& out, T v) {
    // Lowest byte first: 0x0102 as 16 bits becomes 02 01. A negative value is sign-extended and
    // then cut to its own width, so an i16 of -2 becomes FE FF.
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
}

int16_t toi16(int32_t v) {
    // Pointer positions are frame coordinates; nothing outside 16 bits ever reaches the game.
    return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

uint8_t buttonsof(const tframeinput& in) {
    return static_cast<uint8_t>((in.clicked ? buttonclicked : 0) | (in.enterdown ? buttonenter : 0) |
                                (in.escdown ? buttonesc : 0));
}

// Reads little-endian values out of the file's bytes; running out is truncation.
class treader {
public:
    // `at` is the caller's own offset, held by reference: each read moves it, and the caller may
    // set it directly between reads.
    treader(const std::vector<uint8_t>& b, size_t& at) : b_(b), at_(at) {}
    template <class T>
    T le() {
        need(sizeof(T));
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<uint64_t>(b_[at_ + i]) << (8 * i);
        at_ += sizeof(T);
        // The narrowing brings the sign back: FE FF gathers to 0xFFFE, which is -2 as int16_t.
        return static_cast<T>(v);
    }
    uint8_t u8() { return le<uint8_t>(); }
    std::string text(size_t n) {
        need(n);
        std::string s(reinterpret_cast<const char*>(b_.data() + at_), n);
        at_ += n;
        return s;
    }
    void need(size_t n) const {
        // The offset never passes the end of the bytes, so this subtraction cannot wrap, while at_
        // + n could for a huge n.
        if (b_.size() - at_ < n)
            throw tbadrecording("truncated");
    }
    [[noreturn]] void damaged(size_t at, const std::string& why) const {
        throw tbadrecording("damaged at byte " + std::to_string(at) + ": " + why);
    }
    bool atend() const { return at_ == b_.size(); }
    size_t at() const { return at_; }

private:
    const std::vector<uint8_t>& b_;
    size_t& at_;
};

tchecks readchecks(treader& in) {
    tchecks c;
    c.state = in.le<uint64_t>();
    c.picture = in.le<uint64_t>();
    return c;
}

void putchecks(std::vector<uint8_t>& out, const tchecks& c) {
    putle<uint64_t>(out, c.state);
    putle<uint64_t>(out, c.picture);
}

// Refuses a file this game cannot check: it was made by another version, whose rules or pictures
// may differ. The line says so, and names that version as far as the file tells it.
[[noreturn]] void otherversion(const std::string& which, std::string_view ours) {
    throw tbadrecording("made by " + which + ", which this Dorvel " + std::string(ours) + " cannot check");
}

// The version text comes from the file and ends up in a message, so whatever is not printable
// ASCII turns into '?': "1.0" followed by a line break shows as "1.0?".
std::string shown(std::string_view text) {
    std::string s;
    for (const char c : text)
        s += c >= 0x20 && c < 0x7F ? c : '?';
    return s;
}

} // namespace

tencoder::tencoder(std::string_view gameversion, uint64_t seed, uint64_t datadigest) {
    // The same limits parse() applies to the length byte; a version outside them would make a file
    // that can never be read back.
    if (gameversion.empty() || gameversion.size() > longestversion)
        throw std::invalid_argument("replay: a game version of 1 to 32 characters");
    putbytes(out_, std::string_view(filemagic, sizeof filemagic));
    putle<uint16_t>(out_, formatversion);
    put8(out_, static_cast<uint8_t>(gameversion.size()));
    putbytes(out_, gameversion);
    putle<uint64_t>(out_, seed);
    putle<uint64_t>(out_, datadigest);
}

// Writes the held-back run, if there is one. It has to come before any other record, because the
// reader takes records strictly in frame order.
void tencoder::flushrun() {
    if (run_ == 0)
        return;
    put8(out_, tagrun);
    put8(out_, static_cast<uint8_t>(run_));
    run_ = 0;
}

// A frame equal to the last one only lengthens the run; any other becomes a tag and the parts that
// differ. The caller passes `checks` every time, but they reach the file only on a due frame.
void tencoder::frame(const tframeinput& in, const tchecks& checks) {
    if (ended_)
        throw std::logic_error("replay: a frame after the end");
    // Asked before the count goes up, since hashdue() looks at frames_ + 1: for frame 60, frames_
    // is still 59 here.
    const bool due = hashdue();
    ++frames_;
    if (in == last_) {
        if (++run_ == longestrun)
            flushrun();
    } else {
        flushrun();
        // Keys are stored as toggles: XOR leaves the ones that went down or up, and the reader
        // flips the same ones in its own set.
        const std::bitset<256> flipped = in.keys ^ last_.keys;
        if (flipped.count() > 255)
            throw std::logic_error("replay: more than 255 keys changed in one frame");
        const std::string typed = in.typed.substr(0, typedlimit);
        uint8_t tag = 0;
        if (in.mousex != last_.mousex || in.mousey != last_.mousey)
            tag |= partpointer;
        if (buttonsof(in) != buttonsof(last_))
            tag |= partbuttons;
        if (typed != last_.typed)
            tag |= parttyped;
        if (flipped.any())
            tag |= partkeys;
        // The tag goes first, then the parts from the lowest bit to the highest, which is the
        // order cursor::next() reads them in.
        put8(out_, tag);
        if (tag & partpointer) {
            putle<int16_t>(out_, toi16(in.mousex));
            putle<int16_t>(out_, toi16(in.mousey));
        }
        if (tag & partbuttons)
            put8(out_, buttonsof(in));
        if (tag & parttyped) {
            put8(out_, static_cast<uint8_t>(typed.size()));
            putbytes(out_, typed);
        }
        if (tag & partkeys) {
            put8(out_, static_cast<uint8_t>(flipped.count()));
            for (size_t vk = 0; vk < flipped.size(); ++vk)
                if (flipped[vk])
                    put8(out_, static_cast<uint8_t>(vk));
        }
        // last_ keeps the input as stored, cut and clamped, so it matches what the reader holds at
        // this point. A pointer resting at x 40000 is stored as 32767, so it differs again on the
        // next frame and gets a new record instead of joining a run.
        last_ = in;
        last_.typed = typed;
        last_.mousex = toi16(in.mousex);
        last_.mousey = toi16(in.mousey);
    }
    if (due) {
        // The run must stop exactly at the hashed frame: the reader rejects one that reaches past
        // it.
        flushrun();
        put8(out_, taghash);
        putchecks(out_, checks);
    }
}

// Calling it again does nothing, so the file gets a single end record; frame() throws from then
// on.
void tencoder::end(const tchecks& last) {
    if (ended_)
        return;
    flushrun();
    put8(out_, tagend);
    putle<uint32_t>(out_, frames_);
    putchecks(out_, last);
    ended_ = true;
}

// Leaves the buffer empty but keeps last_ and the pending run, so the pieces from successive calls
// join into one valid file.
std::vector<uint8_t> tencoder::take() { return std::exchange(out_, {}); }

trecording trecording::parse(std::vector<uint8_t> bytes, std::string_view gameversion) {
    trecording r;
    r.bytes_ = std::move(bytes);
    size_t at = 0;
    treader in(r.bytes_, at);
    // The size is tested first, so that memcmp never reads past the end of a short file.
    if (r.bytes_.size() < sizeof filemagic || std::memcmp(r.bytes_.data(), filemagic, sizeof filemagic) != 0)
        throw tbadrecording("not a Dorvel recording");
    at = sizeof filemagic;
    r.header_.format = in.le<uint16_t>();
    // Checked before the rest of the header is read, because another format may lay out what
    // follows differently.
    if (r.header_.format != formatversion)
        otherversion(std::string(r.header_.format < formatversion ? "an earlier" : "a later") +
                         " version of Dorvel (recording format " + std::to_string(r.header_.format) + ")",
                     gameversion);
    const size_t n = in.u8();
    // at - 1 is the offset of the length byte just read.
    if (n == 0 || n > longestversion)
        in.damaged(at - 1, "a game version of " + std::to_string(n) + " characters");
    r.header_.gameversion = in.text(n);
    if (r.header_.gameversion != gameversion)
        otherversion("Dorvel " + shown(r.header_.gameversion), gameversion);
    r.header_.seed = in.le<uint64_t>();
    r.header_.datadigest = in.le<uint64_t>();
    r.body_ = at;

    // Every record, checked once here: playback walks the same records and meets no error.
    cursor c(r);
    tstep step;
    while (c.next(step)) {
    }
    r.frames_ = c.frame();
    // The walk ended without an error, so the end record is the last thing in the file and its two
    // hashes are the final 16 bytes.
    size_t endat = r.bytes_.size() - 2 * sizeof(uint64_t);
    treader tail(r.bytes_, endat);
    r.last_ = readchecks(tail);
    return r;
}

trecording trecording::load(const std::string& path, std::string_view gameversion) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(st))
        throw tbadrecording("no such file");
    // Folders, pipes and devices are turned away before opening; reading a pipe could wait
    // forever.
    if (!std::filesystem::is_regular_file(st))
        throw tbadrecording("not a Dorvel recording (not a file)");
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        throw tbadrecording("cannot read it: " + ec.message());
    // Must come before the buffer is allocated, as its size is taken from the file's.
    if (size > largestfile)
        throw tbadrecording("not a Dorvel recording (larger than any recording)");
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw tbadrecording("cannot open it");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Fewer bytes than announced means a failed read or a file that shrank meanwhile. An empty
    // file passes here and is refused by parse() for its missing magic.
    if (static_cast<size_t>(f.gcount()) != bytes.size())
        throw tbadrecording("cannot read it");
    return parse(std::move(bytes), gameversion);
}

// Keeps a pointer to the recording, which must outlive the cursor and stay where it is. input_
// starts at its defaults, as the encoder's last_ does, so the first record's changes apply to the
// same base.
trecording::cursor::cursor(const trecording& r) : rec_(&r), at_(r.body_) {}

// Reads a record only when the current run is used up, applies its changes to input_, then steps
// one frame and takes the hashes if they are due. Throws tbadrecording on a malformed record.
bool trecording::cursor::next(tstep& step) {
    const std::vector<uint8_t>& b = rec_->bytes_;
    treader in(b, at_);
    if (runleft_ == 0) {
        // Kept for the error messages, and to return to the end record once it has been read.
        const size_t tagat = at_;
        const uint8_t tag = in.u8();
        if (tag == tagend) {
            const uint32_t count = in.le<uint32_t>();
            (void)readchecks(in);
            if (count != frame_)
                in.damaged(tagat, "the end record counts " + std::to_string(count) + " frames, the file holds " +
                                      std::to_string(frame_));
            if (!in.atend())
                in.damaged(at_, "data after the end record");
            at_ = tagat;  // stays on the end record: further calls end here too
            return false;
        }
        if (tag == tagrun) {
            runleft_ = in.u8();
            if (runleft_ == 0)
                in.damaged(tagat, "a run of no frames");
        } else if ((tag & ~frameparts) == 0) {
            if (tag & partpointer) {
                input_.mousex = in.le<int16_t>();
                input_.mousey = in.le<int16_t>();
            }
            if (tag & partbuttons) {
                const uint8_t buttons = in.u8();
                if (buttons & ~(buttonclicked | buttonenter | buttonesc))
                    in.damaged(at_ - 1, "unknown buttons");
                input_.clicked = (buttons & buttonclicked) != 0;
                input_.enterdown = (buttons & buttonenter) != 0;
                input_.escdown = (buttons & buttonesc) != 0;
            }
            if (tag & parttyped) {
                const size_t n = in.u8();
                if (n > typedlimit)
                    in.damaged(at_ - 1, "more than six typed characters");
                input_.typed = in.text(n);
            }
            if (tag & partkeys) {
                const size_t n = in.u8();
                if (n == 0)
                    in.damaged(at_ - 1, "a change of no keys");
                // Makes sure the whole key list is there before the first key is flipped.
                in.need(n);
                for (size_t i = 0; i < n; ++i)
                    input_.keys.flip(in.u8());
            }
            // A changed frame counts as a run of one, so both kinds of record share the stepping
            // below.
            runleft_ = 1;
        } else if (tag == taghash) {
            // Hashes in their proper place are consumed below by the call that steps onto their
            // frame, so a hash record met here is misplaced.
            in.damaged(tagat, "hashes after frame " + std::to_string(frame_) + ", which has none");
        } else {
            in.damaged(tagat, "unknown record " + std::to_string(tag));
        }
    }
    --runleft_;
    ++frame_;
    step.input = input_;
    // Callers reuse one step for the whole walk; without this, the hashes of frame 60 would still
    // be there at frame 61.
    step.checks.reset();
    if (frame_ % hashinterval == 0) {
        // Example: a run of 20 after frame 50 reaches frame 60 with 10 frames left, so its hashes
        // could not follow. Nothing has been read since the run's count, which is the byte at at_
        // - 1.
        if (runleft_ != 0)
            in.damaged(at_ - 1, "a run goes past frame " + std::to_string(frame_) + " without its hashes");
        const size_t tagat = at_;
        if (in.u8() != taghash)
            in.damaged(tagat, "no hashes after frame " + std::to_string(frame_));
        step.checks = readchecks(in);
    }
    return true;
}

std::vector<tstep> trecording::allframes() const {
    std::vector<tstep> steps;
    steps.reserve(frames_);
    cursor c(*this);
    tstep s;
    while (c.next(s))
        steps.push_back(s);
    return steps;
}

std::vector<uint8_t> encode(const theader& header, const std::vector<tstep>& steps, const tchecks& last) {
    // header.format is not used: the encoder writes the current formatversion.
    tencoder e(header.gameversion, header.seed, header.datadigest);
    for (const tstep& s : steps)
        e.frame(s.input, s.checks.value_or(tchecks{}));
    e.end(last);
    return e.take();
}

} // namespace replay
