// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/AllocationLimit.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every form of operator new and delete is replaced, so that allocation and release always
// meet in malloc and free, also under AddressSanitizer.

namespace {
// Sends every replaced operator new through Allocate, which refuses and counts requests above the
// limit and passes the rest to malloc, while the deletes all call free. The counter is atomic
// because any thread may allocate.
std::atomic<size_t> g_refused{0};

void* Allocate(size_t size) {
    // Exactly 64 MiB still passes; one byte more is refused.
    if (size > AllocationLimit) {
        ++g_refused;
        throw std::bad_alloc();
    }
    // malloc may return null for size 0, but operator new must not, so one byte is requested.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    // A failure of malloc itself is not counted as refused.
    throw std::bad_alloc();
}
} // namespace

size_t RefusedAllocations() {
    return g_refused.load();
}

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        // The nothrow forms must report failure as null, so the exception stops here.
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
