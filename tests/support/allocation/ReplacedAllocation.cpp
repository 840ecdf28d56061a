/*
 * Routes the replaced operator new forms through one function, which asks an optional hook before
 * calling malloc; the delete forms all end in free.
 */
#include "ReplacedAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<TAllocationHook> hook{nullptr};

void* Allocate(std::size_t Size) {
    // The hook is loaded once, so that a change to null on another thread cannot fall between test
    // and call.
    if (const TAllocationHook called = hook.load(std::memory_order_acquire); called && !called(Size))
        return nullptr;
    // malloc(0) may return null, which would look like a failed allocation.
    return std::malloc(Size == 0 ? 1 : Size);
}

} // namespace

void SetAllocationHook(TAllocationHook Hook) {
    hook.store(Hook, std::memory_order_release);
}

void* operator new(std::size_t Size) {
    if (void* p = Allocate(Size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size) {
    return operator new(Size);
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
    return Allocate(Size);
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
    return Allocate(Size);
}
void operator delete(void* P) noexcept {
    std::free(P);
}
void operator delete[](void* P) noexcept {
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    std::free(P);
}
void operator delete[](void* P, std::size_t) noexcept {
    std::free(P);
}
