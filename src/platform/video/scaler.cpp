// Even-pixel scaling: a frame row is looked up once, stretched across with blends only at the edges
// between frame pixels, and each output row is a copy of such a row or a blend of two.
#include "platform/video/scaler.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::video {

namespace {

// Room past the end of a stretched row: the stretching loop stores whole groups of four pixels.
constexpr size_t rowslack = 8;

// Two pixels mixed per channel, `w` (0–256) parts of b to 256 − w of a: a + (b − a) × w / 256 on
// two channels at a time. A channel's borrow from the one above it is cancelled by adding a back,
// and the mask drops what spills out of the byte.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t arb = a & 0x00FF00FFu, ag = a >> 8 & 0x00FF00FFu;
    const uint32_t rb = (arb + (((b & 0x00FF00FFu) - arb) * w >> 8)) & 0x00FF00FFu;
    const uint32_t ga = ((ag << 8) + ((b >> 8 & 0x00FF00FFu) - ag) * w) & 0xFF00FF00u;
    return rb | ga;
}

// n pixels of two rows mixed, `w` parts of b.
void blendrows(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wb = _mm_set1_epi16(static_cast<short>(w));
    const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - w));
    for (; i + 4 <= n; i += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Bytes widened to 16 bits: a × (256 − w) + b × w is at most 255 × 256 and fits.
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb)),
                                          8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb)),
                                          8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i)
        out[i] = blend(a[i], b[i], w);
}

// Four copies of c at o (the row has slack for the ones past its end).
inline void store4(uint32_t* o, uint32_t c) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_set1_epi32(static_cast<int>(c)));
#else
    o[0] = o[1] = o[2] = o[3] = c;
#endif
}

// Stretches one frame row across, looking its pixels up on the way. Frame pixel k's run starts at
// output pixel start[k] and is stored whole (the next run overwrites what goes past it); its blend
// with the next pixel goes to blendat[k], which is the next run's start where there is no blend.
// Every store's place is known in advance, so no iteration waits for the one before.
template <bool shortruns, bool blends>
void stretch(const uint8_t* src, int32_t n, const uint32_t* lut, const uint16_t* start, const uint16_t* blendat,
             const uint16_t* weight, uint32_t* o) {
    uint32_t c = lut[src[0]];
    for (int32_t k = 0; k < n; ++k) {
        const uint32_t next = lut[src[k + 1 < n ? k + 1 : k]];
        if constexpr (shortruns)
            store4(o + start[k], c);
        else
            std::fill(o + start[k], o + blendat[k], c);
        if constexpr (blends)
            o[blendat[k]] = blend(c, next, weight[k]);
        c = next;
    }
}

#if defined(__SSE2__)
// The same, four frame pixels at a time: their colours and their neighbours' in one register each,
// the four blends at once (weights repeated for each channel in `weights4`), then the stores in the
// order the one-at-a-time loop makes them, so that later runs overwrite what they must.
void stretch4(const uint8_t* src, int32_t n, const uint32_t* lut, const uint16_t* start, const uint16_t* blendat,
              const uint16_t* weights4, uint32_t* o) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    int32_t k = 0;
    for (; k + 4 < n; k += 4) {
        const __m128i c = _mm_setr_epi32(static_cast<int>(lut[src[k]]), static_cast<int>(lut[src[k + 1]]),
                                         static_cast<int>(lut[src[k + 2]]), static_cast<int>(lut[src[k + 3]]));
        const __m128i next = _mm_or_si128(_mm_srli_si128(c, 4), _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(lut[src[k + 4]])), 12));
        const __m128i wlo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights4 + 4 * k));
        const __m128i whi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights4 + 4 * k + 8));
        // a × (256 − w) + b × w per channel, at most 255 × 256: it fits 16 bits.
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), _mm_sub_epi16(full, wlo)),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(next, zero), wlo)),
                                          8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), _mm_sub_epi16(full, whi)),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(next, zero), whi)),
                                          8);
        const __m128i mixed = _mm_packus_epi16(lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + start[k]), _mm_shuffle_epi32(c, 0x00));
        o[blendat[k]] = static_cast<uint32_t>(_mm_cvtsi128_si32(mixed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + start[k + 1]), _mm_shuffle_epi32(c, 0x55));
        o[blendat[k + 1]] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(mixed, 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + start[k + 2]), _mm_shuffle_epi32(c, 0xAA));
        o[blendat[k + 2]] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(mixed, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + start[k + 3]), _mm_shuffle_epi32(c, 0xFF));
        o[blendat[k + 3]] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(mixed, 12)));
    }
    for (; k < n; ++k) {
        const uint32_t c = lut[src[k]];
        store4(o + start[k], c);
        o[blendat[k]] = blend(c, lut[src[k + 1 < n ? k + 1 : k]], weights4[4 * k]);
    }
}
#endif

} // namespace

std::vector<Tap> axistaps(int32_t from, int32_t to) {
    std::vector<Tap> taps(static_cast<size_t>(std::max(to, 0)));
    if (from <= 0)
        return taps;
    for (int32_t i = 0; i < to; ++i) {
        Tap& t = taps[static_cast<size_t>(i)];
        if (to < from) {  // shrinking: the frame pixel under the output pixel's centre
            t.src = static_cast<int32_t>((2 * int64_t{i} + 1) * from / (2 * int64_t{to}));
            continue;
        }
        // In units of 1/to of a frame pixel, the output pixel spans [a, a + from).
        const int64_t a = int64_t{i} * from, edge = (a / to + 1) * to;
        t.src = static_cast<int32_t>(a / to);
        if (a + from > edge && t.src + 1 < from)
            t.weight = static_cast<uint32_t>(((a + from - edge) * 256 + from / 2) / from);
    }
    return taps;
}

std::vector<Tap> nearesttaps(int32_t from, int32_t to) {
    std::vector<Tap> taps(static_cast<size_t>(std::max(to, 0)));
    if (from <= 0)
        return taps;
    for (int32_t i = 0; i < to; ++i)
        taps[static_cast<size_t>(i)].src = static_cast<int32_t>((2 * int64_t{i} + 1) * from / (2 * int64_t{to}));
    return taps;
}

void Scaler::setup(int32_t framew, int32_t frameh, int32_t outw, int32_t outh, Sampling sampling) {
    if (framew == framew_ && frameh == frameh_ && outw == outw_ && outh == outh_ && sampling == sampling_)
        return;
    framew_ = framew;
    frameh_ = frameh;
    outw_ = outw;
    outh_ = outh;
    sampling_ = sampling;
    const auto taps = sampling == Sampling::nearest ? nearesttaps : axistaps;
    rows_ = taps(frameh, outh);
    const size_t n = static_cast<size_t>(std::max(framew, 0));
    std::vector<int32_t> repeat(n, 0);
    std::vector<bool> blends(n, false);
    weight_.assign(n, 0);
    longestrun_ = 0;
    anyblend_ = false;
    for (const Tap& t : taps(framew, outw)) {
        const size_t k = static_cast<size_t>(t.src);
        if (t.weight == 0) {
            ++repeat[k];
        } else {
            blends[k] = true;
            weight_[k] = static_cast<uint16_t>(t.weight);
            anyblend_ = true;
        }
        longestrun_ = std::max(longestrun_, repeat[k]);
    }
    weights4_.assign(4 * n + 8, 0);
    for (size_t k = 0; k < n; ++k)
        std::fill_n(weights4_.begin() + static_cast<std::ptrdiff_t>(4 * k), 4, weight_[k]);
    start_.assign(n, 0);
    blendat_.assign(n, 0);
    int32_t at = 0;
    for (size_t k = 0; k < n; ++k) {
        start_[k] = static_cast<uint16_t>(at);
        at += repeat[k];
        blendat_[k] = static_cast<uint16_t>(at);
        at += blends[k] ? 1 : 0;
    }
    for (auto& w : wide_)
        w.assign(static_cast<size_t>(std::max(outw, 0)) + rowslack, 0);
    widesrc_[0] = widesrc_[1] = -1;
}

const uint32_t* Scaler::widerow(const uint8_t* frame, size_t framepitch, const ColourTable& colours, int32_t row) {
    for (int s = 0; s < 2; ++s)
        if (widesrc_[s] == row)
            return wide_[s].data();
    // Rows are asked for in order: the older of the two gives way.
    const int s = widesrc_[0] < widesrc_[1] ? 0 : 1;
    const uint8_t* src = frame + static_cast<size_t>(row) * framepitch;
    uint32_t* o = wide_[s].data();
    const auto run = [&](auto shortruns, auto blends) {
        stretch<decltype(shortruns)::value, decltype(blends)::value>(src, framew_, colours.lut(), start_.data(),
                                                                     blendat_.data(), weight_.data(), o);
    };
#if defined(__SSE2__)
    if (longestrun_ <= 4 && anyblend_) {
        stretch4(src, framew_, colours.lut(), start_.data(), blendat_.data(), weights4_.data(), o);
        widesrc_[s] = row;
        return o;
    }
#endif
    if (longestrun_ <= 4 && anyblend_)
        run(std::true_type{}, std::true_type{});
    else if (longestrun_ <= 4)
        run(std::true_type{}, std::false_type{});
    else if (anyblend_)
        run(std::false_type{}, std::true_type{});
    else
        run(std::false_type{}, std::false_type{});
    widesrc_[s] = row;
    return o;
}

void Scaler::scale(const uint8_t* frame, size_t framepitch, const ColourTable& colours, uint32_t* out,
                       size_t outpitch) {
    if (outw_ <= 0 || outh_ <= 0 || framew_ <= 0 || frameh_ <= 0)
        return;
    auto* dst = reinterpret_cast<uint8_t*>(out);
    if (outw_ == framew_ && outh_ == frameh_) {  // a window of the frame's own size: lookup alone
        for (int32_t y = 0; y < outh_; ++y, dst += outpitch)
            colours.convertrow(frame + static_cast<size_t>(y) * framepitch, reinterpret_cast<uint32_t*>(dst), framew_);
        return;
    }
    // The stretched rows are the frame's of this call, in these colours.
    widesrc_[0] = widesrc_[1] = -1;
    const size_t rowbytes = static_cast<size_t>(outw_) * 4;
    for (int32_t y = 0; y < outh_; ++y, dst += outpitch) {
        const Tap& t = rows_[static_cast<size_t>(y)];
        const uint32_t* a = widerow(frame, framepitch, colours, t.src);
        if (t.weight == 0) {
            std::memcpy(dst, a, rowbytes);
        } else {
            const uint32_t* b = widerow(frame, framepitch, colours, t.src + 1);
            blendrows(a, b, t.weight, reinterpret_cast<uint32_t*>(dst), outw_);
        }
    }
}

} // namespace plat::video
