// PCX run-length decoding: bytes above 192 are counts, 192 itself is an ordinary pixel, runs cross rows.
#include "archive/unpackpcx.h"

#include <algorithm>
#include <cstring>

void unpackpcx(const uint8_t* packed, size_t count, uint8_t* output, int32_t n) {
    size_t in = 0;
    int32_t out = 0;
    while (out < n && in < count) {
        uint8_t b = packed[in++];
        if (b <= 192) {
            output[out++] = b;
            continue;
        }
        if (in == count)
            break;  // a count byte with no value after it ends the data
        uint8_t v = packed[in++];
        int32_t run = std::min<int32_t>(b - 192, n - out);
        std::memset(output + out, v, static_cast<size_t>(run));
        out += run;
    }
}
