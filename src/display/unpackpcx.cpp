// PCX run-length decoding: bytes above 192 are counts, 192 itself is an ordinary pixel, runs cross rows.
#include "display/unpackpcx.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// The fast path writes up to `ahead` bytes past the current output position before it knows how many
// of them the data fills. That is only allowed while the data left is sure to produce at least that
// many more bytes (every packed byte pair yields at least one pixel), so that everything written
// ahead is overwritten by the real pixels; bytes the data never reaches keep their old contents.
constexpr size_t ahead = 64;
constexpr size_t fastpackedleft = 2 * ahead + 32;
#endif

} // namespace

void unpackpcx(const uint8_t* packed, size_t count, uint8_t* output, int32_t n) {
    size_t in = 0;
    size_t out = 0;
    const size_t total = n > 0 ? static_cast<size_t>(n) : 0;
#if defined(__SSE2__)
    const __m128i threshold = _mm_set1_epi8(static_cast<char>(193));
    while (count - in >= fastpackedleft && total - out >= ahead + 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output + out), v);
        // Count bytes (193 and more) are exactly those where max(v, 193) == v.
        const unsigned counts = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, threshold), v)));
        if (counts == 0) {
            in += 16;
            out += 16;
            continue;
        }
        const unsigned literals = static_cast<unsigned>(__builtin_ctz(counts));
        in += literals;
        out += literals;
        const size_t run = packed[in] - 192u;
        const __m128i fill = _mm_set1_epi8(static_cast<char>(packed[in + 1]));
        for (size_t i = 0; i < ahead; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output + out + i), fill);
        in += 2;
        out += run;
    }
#endif
    while (out < total && in < count) {
        const uint8_t b = packed[in++];
        if (b <= 192) {
            output[out++] = b;
            continue;
        }
        if (in == count)
            break;  // a count byte with no value after it ends the data
        const size_t run = std::min<size_t>(b - 192u, total - out);
        std::memset(output + out, packed[in++], run);
        out += run;
    }
}
