// Fnv64: the 64-bit FNV-1a hash fed in pieces, with numbers added as fixed-size little-endian bytes
// so that the same values hash alike in every build (recordings check the game with it).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

class Fnv64 {
public:
    void add(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 0x100000001b3ull;
        }
    }
    // An integer as its sizeof(T) bytes, least significant first; a bool as one byte, 0 or 1.
    template <std::integral T>
    void addint(T v) {
        uint8_t b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            b[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
        add(b, sizeof b);
    }
    // Text as its length (u32) and its bytes, so that neighbouring texts cannot run into each other.
    void addtext(std::string_view s) {
        addint(static_cast<uint32_t>(s.size()));
        add(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

} // namespace plat
