// Off-screen surfaces and palette objects: bounds-checked blits with colour keys, fills and surface loss.
#include "platform/video/surface.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

namespace {

// Every surface row gets at least this much padding past its pixels, rounded to whole cache lines.
constexpr int32_t pitchalign = 64;
// A single surface never grows beyond this many bytes (a guard against absurd sizes, not a game limit).
constexpr int64_t maxsurfacebytes = int64_t{1} << 30;

// Undefined contents: a pattern with no zero bytes, so a refill that never happened is seen.
void fillgarbage(std::vector<uint8_t>& pixels) {
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 % 255 + 1);
}

bool inside(int64_t left, int64_t top, int64_t right, int64_t bottom, int32_t width, int32_t height) {
    return left >= 0 && top >= 0 && right <= width && bottom <= height;
}

// --- Row kernels. Keyed copies are idempotent (applying one twice to the same bytes gives the same
// result), so the vector loops finish a row with one overlapping vector instead of a scalar tail.

void copyrow(uint8_t* d, const uint8_t* s, size_t n) { std::memmove(d, s, n); }

// A short copy between different surfaces, inlined: fixed-size moves that may overlap each other
// inside the span, instead of a call per run.
inline void copyspan(uint8_t* d, const uint8_t* s, size_t n) {
    auto move = [&]<size_t size>(size_t at) { std::memcpy(d + at, s + at, size); };
    if (n >= 32) {
        size_t i = 0;
        for (; i + 32 <= n; i += 32)
            move.template operator()<32>(i);
        if (i < n)
            move.template operator()<32>(n - 32);
    } else if (n >= 16) {
        move.template operator()<16>(0);
        move.template operator()<16>(n - 16);
    } else if (n >= 8) {
        move.template operator()<8>(0);
        move.template operator()<8>(n - 8);
    } else if (n >= 4) {
        move.template operator()<4>(0);
        move.template operator()<4>(n - 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            d[i] = s[i];
    }
}

// Keyed copy of n pixels of type P (1 or 2 bytes; rows are byte addressed, so pixels go through
// memcpy). Source key: d := s unless s == key. Destination key: d := s only where d == key.
template <typename P, bool srckey>
void keyrow(uint8_t* d, const uint8_t* s, int32_t n, P key) {
    int32_t i = 0;
#if defined(__SSE2__)
    constexpr int32_t lanes = 16 / static_cast<int32_t>(sizeof(P));
    if (n >= lanes) {
        __m128i k;
        if constexpr (sizeof(P) == 1)
            k = _mm_set1_epi8(static_cast<char>(key));
        else
            k = _mm_set1_epi16(static_cast<short>(key));
        auto step = [&](int32_t at) {
            const size_t off = static_cast<size_t>(at) * sizeof(P);
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + off));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + off));
            const __m128i tested = srckey ? sv : dv;
            __m128i m;  // all ones where the tested pixel equals the key
            if constexpr (sizeof(P) == 1)
                m = _mm_cmpeq_epi8(tested, k);
            else
                m = _mm_cmpeq_epi16(tested, k);
            const __m128i onkey = srckey ? dv : sv;   // what a keyed lane gets
            const __m128i offkey = srckey ? sv : dv;  // what every other lane gets
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + off),
                             _mm_or_si128(_mm_and_si128(m, onkey), _mm_andnot_si128(m, offkey)));
        };
        for (; i + lanes <= n; i += lanes)
            step(i);
        if (i < n)
            step(n - lanes);
        return;
    }
#endif
    for (; i < n; ++i) {
        P sp, dp;
        std::memcpy(&sp, s + i * sizeof(P), sizeof(P));
        std::memcpy(&dp, d + i * sizeof(P), sizeof(P));
        if (srckey ? sp != key : dp == key)
            std::memcpy(d + i * sizeof(P), &sp, sizeof(P));
    }
}

// A source-keyed copy through the source's run table.
struct RunBlit {
    uint8_t* dbase;  // destination at the rectangle's top-left corner
    int64_t dpitch;
    const uint8_t* sbase;  // source at the rectangle's top-left corner
    int64_t spitch;
    const Surface::Run* first;  // the runs of the rectangle's rows
    const Surface::Run* end;
    const uint8_t* runpixels;
    int32_t top, width, left, right;
    bool whole;  // the rectangle spans the source's full width: no run needs cutting
    uint32_t key;
};

// One sweep over the runs of the rectangle's rows: each is copied (cut to columns left … right-1),
// and rows marked for it take the per-pixel select.
template <int32_t bpp>
void blitruns(const RunBlit& b) {
    for (const Surface::Run* run = b.first; run != b.end; ++run) {
        const int64_t row = run->row - b.top;
        uint8_t* drow = b.dbase + row * b.dpitch;
        if (run->length < 0) {
            const uint8_t* srow = b.sbase + row * b.spitch;
            if constexpr (bpp == 1)
                keyrow<uint8_t, true>(drow, srow, b.width, static_cast<uint8_t>(b.key));
            else
                keyrow<uint16_t, true>(drow, srow, b.width, static_cast<uint16_t>(b.key));
        } else if (b.whole) {
            copyspan(drow + run->start * bpp, b.runpixels + run->offset, static_cast<size_t>(run->length) * bpp);
        } else {
            const int32_t from = std::max(run->start, b.left), to = std::min(run->start + run->length, b.right);
            if (from < to)
                copyspan(drow + (from - b.left) * bpp, b.runpixels + run->offset + (from - run->start) * bpp,
                         static_cast<size_t>(to - from) * bpp);
        }
    }
}

} // namespace

Surface::Surface(int32_t width, int32_t height, int32_t bytesperpixel, bool systemmemory)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), bytesperpixel_(bytesperpixel == 2 ? 2 : 1),
      pitch_(0), caps_(caps_offscreenplain | (systemmemory ? caps_systemmemory : 0)) {
    int64_t row = int64_t{width_} * bytesperpixel_;
    int64_t pitch = (row / pitchalign + 1) * pitchalign;  // strictly wider than the row
    if (pitch * height_ > maxsurfacebytes || pitch > INT32_MAX) {
        width_ = height_ = 0;  // refused: an empty surface that every call treats as too small
        pitch = pitchalign;
    }
    pitch_ = static_cast<int32_t>(pitch);
    // New contents are undefined: one non-zero byte value (a fast fill) so that nothing mistakes
    // them for cleared pixels; a restored surface gets the fuller pattern of fillgarbage.
    pixels_.assign(static_cast<size_t>(pitch_) * height_, 0xA5);
}

Result Surface::lock(uint8_t*& bits, int32_t& pitch) {
    if (lost_)
        return Result::surfacelost;
    if (locked_)
        return Result::alreadylocked;
    locked_ = true;
    changed();
    bits = pixels_.data();
    pitch = pitch_;
    return Result::ok;
}

Result Surface::unlock() {
    if (!locked_)
        return Result::notlocked;
    locked_ = false;
    changed();
    return Result::ok;
}

Result Surface::bltfast(int32_t x, int32_t y, Surface& src, const Rect& r, uint32_t flags) {
    if (lost_ || src.lost_)
        return Result::surfacelost;
    const uint32_t keymode = flags & (bltfast_srccolorkey | bltfast_destcolorkey);
    if (keymode == (bltfast_srccolorkey | bltfast_destcolorkey) || src.bytesperpixel_ != bytesperpixel_)
        return Result::invalidparams;
    if (r.right <= r.left || r.bottom <= r.top)
        return Result::invalidrect;
    const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
    if (!inside(r.left, r.top, r.right, r.bottom, src.width_, src.height_) ||
        !inside(x, y, x + w, y + h, width_, height_))
        return Result::invalidrect;

    const int32_t bpp = bytesperpixel_;
    const int32_t n = static_cast<int32_t>(w);
    const size_t rowlen = static_cast<size_t>(n) * bpp;

    // A copy within one surface may overlap: take the source rectangle aside first.
    std::vector<uint8_t> aside;
    const uint8_t* sbase = src.pixels_.data() + static_cast<size_t>(r.top) * src.pitch_ + static_cast<size_t>(r.left) * bpp;
    int32_t spitch = src.pitch_;
    if (&src == this) {
        aside.resize(rowlen * static_cast<size_t>(h));
        for (int64_t row = 0; row < h; ++row)
            std::memcpy(aside.data() + row * rowlen, sbase + row * spitch, rowlen);
        sbase = aside.data();
        spitch = static_cast<int32_t>(rowlen);
    }
    uint8_t* dbase = pixels_.data() + static_cast<size_t>(y) * pitch_ + static_cast<size_t>(x) * bpp;
    changed();

    if (keymode == bltfast_srccolorkey && &src != this && src.userruns()) {
        const RunBlit b{dbase,
                        pitch_,
                        sbase,
                        spitch,
                        src.runs_.data() + src.runrows_[static_cast<size_t>(r.top)],
                        src.runs_.data() + src.runrows_[static_cast<size_t>(r.bottom)],
                        src.runpixels_.data(),
                        r.top,
                        n,
                        r.left,
                        r.right,
                        r.left == 0 && r.right == src.width_,
                        src.srckey_.low};
        if (bpp == 1)
            blitruns<1>(b);
        else
            blitruns<2>(b);
        return Result::ok;
    }

    for (int64_t row = 0; row < h; ++row) {
        const uint8_t* s = sbase + row * spitch;
        uint8_t* d = dbase + row * pitch_;
        if (keymode == 0)
            copyrow(d, s, rowlen);
        else if (keymode == bltfast_srccolorkey) {
            if (bpp == 1)
                keyrow<uint8_t, true>(d, s, n, static_cast<uint8_t>(src.srckey_.low));
            else
                keyrow<uint16_t, true>(d, s, n, static_cast<uint16_t>(src.srckey_.low));
        } else {
            if (bpp == 1)
                keyrow<uint8_t, false>(d, s, n, static_cast<uint8_t>(destkey_.low));
            else
                keyrow<uint16_t, false>(d, s, n, static_cast<uint16_t>(destkey_.low));
        }
    }
    return Result::ok;
}

Result Surface::blt(const Rect& dest, uint32_t colour) {
    if (lost_)
        return Result::surfacelost;
    if (dest.right <= dest.left || dest.bottom <= dest.top)
        return Result::invalidrect;
    if (!inside(dest.left, dest.top, dest.right, dest.bottom, width_, height_))
        return Result::invalidrect;
    changed();
    const size_t n = static_cast<size_t>(dest.right - dest.left);
    for (int32_t y = dest.top; y < dest.bottom; ++y) {
        uint8_t* d = pixels_.data() + static_cast<size_t>(y) * pitch_ + static_cast<size_t>(dest.left) * bytesperpixel_;
        if (bytesperpixel_ == 1) {
            std::memset(d, static_cast<uint8_t>(colour), n);
        } else {
            const uint16_t c = static_cast<uint16_t>(colour);
            for (size_t i = 0; i < n; ++i)
                std::memcpy(d + 2 * i, &c, 2);
        }
    }
    return Result::ok;
}

Result Surface::setcolorkey(uint32_t flags, const ColorKey& key) {
    if ((flags & (ckey_srcblt | ckey_destblt)) == 0)
        return Result::invalidparams;
    if (flags & ckey_srcblt) {
        srckey_ = key;
        changed();
    }
    if (flags & ckey_destblt)
        destkey_ = key;
    return Result::ok;
}

Result Surface::restore() {
    if (!lost_)
        return Result::ok;  // a live surface keeps its pixels
    lost_ = false;
    fillgarbage(pixels_);
    changed();
    return Result::ok;
}

Result Surface::flip(Surface& back) {
    if (lost_ || back.lost_)
        return Result::surfacelost;
    if (&back == this || back.width_ != width_ || back.height_ != height_ || back.bytesperpixel_ != bytesperpixel_)
        return Result::invalidparams;
    pixels_.swap(back.pixels_);
    changed();
    back.changed();
    return Result::ok;
}

bool Surface::userruns() {
    if (!runsvalid_) {
        // The first keyed blit after a change goes pixel by pixel: a surface redrawn between every
        // use never pays for a table it would use once.
        if (keyeduses_++ == 0)
            return false;
        buildruns();
    }
    return true;
}

void Surface::buildruns() {
    runrows_.assign(static_cast<size_t>(height_) + 1, 0);
    runs_.clear();
    runpixels_.clear();
    const uint32_t key = bytesperpixel_ == 1 ? (srckey_.low & 0xFF) : (srckey_.low & 0xFFFF);
    auto at = [&](const uint8_t* p, int32_t x) -> uint32_t {
        if (bytesperpixel_ == 1)
            return p[x];
        uint16_t v;
        std::memcpy(&v, p + 2 * x, 2);
        return v;
    };
    for (int32_t y = 0; y < height_; ++y) {
        const size_t first = runs_.size();
        runrows_[static_cast<size_t>(y)] = static_cast<uint32_t>(first);
        const uint8_t* p = pixels_.data() + static_cast<size_t>(y) * pitch_;
        int32_t x = 0, opaque = 0;
        while (x < width_) {
            while (x < width_ && at(p, x) == key)
                ++x;
            const int32_t start = x;
            while (x < width_ && at(p, x) != key)
                ++x;
            if (x > start) {
                runs_.push_back(Run{y, start, x - start, static_cast<uint32_t>(runpixels_.size())});
                runpixels_.insert(runpixels_.end(), p + static_cast<size_t>(start) * bytesperpixel_,
                                  p + static_cast<size_t>(x) * bytesperpixel_);
                opaque += x - start;
            }
        }
        // Runs shorter than about 16 pixels on average copy slower one by one than the row selects.
        if (opaque < 16 * static_cast<int32_t>(runs_.size() - first)) {
            if (runs_.size() > first)
                runpixels_.resize(runs_[first].offset);
            runs_.resize(first);
            runs_.push_back(Run{y, 0, -1, 0});
        }
    }
    runrows_[static_cast<size_t>(height_)] = static_cast<uint32_t>(runs_.size());
    runsvalid_ = true;
}

Result Palette::setentries(uint32_t /*flags*/, int32_t first, int32_t count, const PaletteEntry* entries) {
    if (entries == nullptr || first < 0 || count < 0 || first > 256 || count > 256 - first)
        return Result::invalidparams;
    std::copy(entries, entries + count, entries_.begin() + first);
    return Result::ok;
}

} // namespace plat
