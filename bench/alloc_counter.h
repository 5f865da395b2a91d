#pragma once
// Counting replacement of the global operator new, shared by the benchmark programs: each program
// is one translation unit and includes this header exactly once, so the replacements are defined
// once per program. Read AllocationCount() around the code under measurement.
//
// Finding where a frame allocates: a program calls TraceAllocations(true) when its measured frames
// begin, and with SPINSHOT_ALLOC_TRACE=N in the environment the first N allocations after that print
// their call stack to stderr, as "binary(+offset)" lines that addr2line turns into code lines:
//
//   SPINSHOT_ALLOC_TRACE=5 build/bench/frame_alloc_bench 2>trace.txt
//   grep -o '(+0x[0-9a-f]*)' trace.txt | tr -d '()+' | addr2line -Cfipe build/bench/frame_alloc_bench
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<std::uint64_t> g_allocations{0};
inline std::uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

namespace detail {
inline std::atomic<long> g_tracesLeft{0};
inline thread_local bool t_tracing = false;

// The stack of one allocation on stderr. backtrace_symbols_fd writes without allocating, and the flag
// keeps an allocation made by the unwinder itself from tracing again.
inline void TraceAllocation(std::size_t size) {
    if (t_tracing || g_tracesLeft.load(std::memory_order_relaxed) <= 0) return;
    if (g_tracesLeft.fetch_sub(1, std::memory_order_relaxed) <= 0) return;
    t_tracing = true;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "allocation of %zu bytes:\n", size);
    if (n > 0) {
        [[maybe_unused]] const ssize_t written = ::write(2, line, static_cast<std::size_t>(n));
    }
    void* frames[48];
    backtrace_symbols_fd(frames, backtrace(frames, 48), 2);
    t_tracing = false;
}
}  // namespace detail

// Arms (or disarms) the stacks asked for by SPINSHOT_ALLOC_TRACE; without it, does nothing.
inline void TraceAllocations(bool on) {
    long count = 0;
    if (on) {
        const char* env = std::getenv("SPINSHOT_ALLOC_TRACE");
        count = env ? std::atol(env) : 0;
        // The first call loads the unwinder, which allocates: done here, outside the measurement.
        void* frame[1];
        if (count > 0) backtrace(frame, 1);
    }
    detail::g_tracesLeft.store(count, std::memory_order_relaxed);
}
}  // namespace bench

namespace {
void* Allocate(std::size_t size) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    bench::detail::TraceAllocation(size);
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    bench::detail::TraceAllocation(size);
    const auto a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
}  // namespace

// The replacements pair malloc with free; GCC's mismatch check sees only operator new and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = AllocateAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = AllocateAligned(size, align)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
