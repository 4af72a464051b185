/*
 * Replaces the global operator new and delete so that tests can count heap use. The forms of new
 * end in allocate, the throwing ones by way of allocateOrThrow, and the forms of delete end in
 * release. These two keep a pair of atomic counters, which testmemory reads back for the whole
 * process, other threads included.
 */
#include "tests/support/CountingNew.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> gAllocations{0};
std::atomic<int64_t> gLiveBytes{0};

void* allocate(std::size_t size, std::size_t alignment) {
    // malloc(0) may return null, which allocateOrThrow would take for exhausted memory and throw.
    if (size == 0) size = 1;
    void* p = nullptr;
    // malloc already aligns for max_align_t; only stricter requests need posix_memalign. Blocks
    // from either may go to free, so release need not know which was used.
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    if (p != nullptr) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        // Counts the usable size, which can exceed the request, because release has only the
        // pointer to go by. Asking malloc both times makes the two amounts cancel.
        gLiveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    }
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    // The size must be read before free, while the block is still valid.
    gLiveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* p = allocate(size, alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

namespace testmemory {
uint64_t allocationCount() { return gAllocations.load(std::memory_order_relaxed); }
int64_t liveBytes() { return gLiveBytes.load(std::memory_order_relaxed); }
}  // namespace testmemory

void* operator new(std::size_t n) { return allocateOrThrow(n, kPlain); }
void* operator new[](std::size_t n) { return allocateOrThrow(n, kPlain); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, kPlain); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, kPlain); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The size passed in is ignored; release asks malloc instead.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
