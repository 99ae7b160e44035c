/*
 * Replaces the global operator new and delete with versions built on the C heap that count
 * requests. Plain and aligned forms go through two helpers, which add to shared atomic totals
 * before allocating, so failed attempts count too. Deletes leave the totals alone, so these only
 * grow.
 */
#include "platform/engine/alloc_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Relaxed order is enough: the totals are independent and publish no other data.
std::atomic<uint64_t> gAllocs{0};
std::atomic<uint64_t> gBytes{0};

void* Alloc(std::size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(n, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, while operator new must
    // return a non-null pointer.
    if (n == 0) n = 1;
    if (void* p = std::malloc(n)) return p;
    throw std::bad_alloc();
}
void* AllocAligned(std::size_t n, std::align_val_t a) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(n, std::memory_order_relaxed);
    std::size_t al = static_cast<std::size_t>(a);
    // Rounds the size up to a multiple of the alignment for aligned_alloc: 100 bytes at 64 become
    // 128. Zero stays zero, so the call below asks for one alignment unit instead.
    std::size_t sz = (n + al - 1) / al * al;
    if (void* p = std::aligned_alloc(al, sz ? sz : al)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace eng {
uint64_t AllocCounter::Allocations() { return gAllocs.load(std::memory_order_relaxed); }
uint64_t AllocCounter::Bytes() { return gBytes.load(std::memory_order_relaxed); }
uint64_t AllocCounter::LiveHeapBytes() {
    struct mallinfo2 mi = mallinfo2();
    return uint64_t(mi.uordblks) + uint64_t(mi.hblkhd);  // small chunks in use + mapped big ones
}
}  // namespace eng

void* operator new(std::size_t n) { return Alloc(n); }
void* operator new[](std::size_t n) { return Alloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so failure becomes null.
    try { return Alloc(n); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try { return Alloc(n); } catch (...) { return nullptr; }
}
void* operator new(std::size_t n, std::align_val_t a) { return AllocAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocAligned(n, a); }
// free accepts blocks from both malloc and aligned_alloc, so each delete form can share it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
