#pragma once
// FNV-1a, 64 bits: a fast, stable hash of bytes for cache keys and state fingerprints (not for
// security). The same bytes give the same value on every run and machine of one byte order.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace eng {

struct Fnv1a {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // A trivially copyable value's bytes.
    template <class T> void Val(T v) { Bytes(&v, sizeof v); }
    // Text and a terminator, so "ab"+"c" and "a"+"bc" differ.
    void Text(std::string_view s) {
        Bytes(s.data(), s.size());
        Bytes("\0", 1);
    }
};

}  // namespace eng
