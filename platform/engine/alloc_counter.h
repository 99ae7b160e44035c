#pragma once
// Counts heap allocations, for benchmarks and soak runs ("no allocation per frame once warm").
// Using any function here links in a replacement of the global operator new/delete that bumps a
// counter (one relaxed atomic add per allocation); programs that never call these keep the
// standard allocator untouched.
#include <cstdint>

namespace eng {

struct AllocCounter {
    static uint64_t Allocations();  // since process start, all threads
    static uint64_t Bytes();
    // Bytes the C heap holds for the whole process right now (malloc's own in-use count, so
    // SQLite, Bullet and the drivers are in it too, not only operator new). For soak samples:
    // it walks the allocator's bins, so call it once in a while, not per frame.
    static uint64_t LiveHeapBytes();
};

}  // namespace eng
