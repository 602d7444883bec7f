// A replacement of the global operator new for a test program: it counts every allocation and
// can be told to fail one. Include it in exactly one source file of the program (it defines the
// replaceable operators); a plug-in binary the program loads uses it too. The sanitizers bring
// allocators of their own, so a program that needs to see a loaded binary's allocations runs
// without them.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace countingnew {

// Allocations made while `counting` is true.
inline std::atomic<bool> counting{true};
inline std::atomic<long> allocations{0};
// While `failing` is true, `allowed` more allocations succeed and the next ones throw
// std::bad_alloc.
inline std::atomic<bool> failing{false};
inline std::atomic<long> allowed{0};

}  // namespace countingnew

// The replacements pair malloc with free, which GCC cannot see through the inlined operators.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (countingnew::counting.load(std::memory_order_relaxed))
        countingnew::allocations.fetch_add(1, std::memory_order_relaxed);
    if (countingnew::failing.load() && countingnew::allowed.fetch_sub(1) <= 0) throw std::bad_alloc();
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
