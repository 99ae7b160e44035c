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
};

}  // namespace eng
