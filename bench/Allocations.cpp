// Replaces the global operator new of the process (the executable's definition takes precedence
// over the C++ runtime's for every loaded library) and, while tracking, records who called it.
#include "bench/Allocations.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace bench::allocations {

namespace {

struct Raw {
    void* frames[12];
    int depth;
};

thread_local bool tTracking = false;
thread_local bool tInside = false;  // backtrace and the record itself may allocate
thread_local std::vector<Raw>* tRaw = nullptr;

// Standard library code does not ask for memory of its own accord: its caller does. That covers
// the runtime libraries and the standard templates, whichever library's copy of them ran.
bool isStandardTemplate(const char* symbol) {
    return symbol && (std::strncmp(symbol, "_ZNSt", 5) == 0 || std::strncmp(symbol, "_ZNKSt", 6) == 0 ||
                      std::strncmp(symbol, "_ZSt", 4) == 0);
}

bool isRuntime(const char* file) {
    if (!file) return true;
    const char* base = std::strrchr(file, '/');
    base = base ? base + 1 : file;
    return std::strncmp(base, "libstdc++", 9) == 0 || std::strncmp(base, "libc.", 5) == 0 ||
           std::strncmp(base, "libc-", 5) == 0 || std::strncmp(base, "libgcc", 6) == 0;
}

// Inlined into operator new, so that the first frame of a backtrace is operator new itself.
[[gnu::always_inline]] inline void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    if (tTracking && !tInside) {
        tInside = true;
        Raw raw;
        raw.depth = backtrace(raw.frames, 12);
        tRaw->push_back(raw);
        tInside = false;
    }
    return p;
}

}  // namespace

void start() {
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder before tracking starts
    delete tRaw;
    tRaw = new std::vector<Raw>;
    tRaw->reserve(1 << 16);
    tTracking = true;
}

std::map<Site, std::size_t> stop() {
    tTracking = false;
    std::map<Site, std::size_t> sites;
    if (!tRaw) return sites;
    for (const Raw& raw : *tRaw) {
        // frames[0] is operator new; the first frame after it outside the runtime asked.
        const char* via = "";
        for (int i = 1; i < raw.depth; ++i) {
            Dl_info info{};
            if (!dladdr(raw.frames[i], &info) || isRuntime(info.dli_fname)) continue;
            if (isStandardTemplate(info.dli_sname)) {
                via = info.dli_sname;
                continue;
            }
            // The return address points after the call; one byte back lies inside the call.
            const auto offset = reinterpret_cast<std::uintptr_t>(raw.frames[i]) -
                                reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
            ++sites[{info.dli_fname, offset, via}];
            break;
        }
    }
    delete tRaw;
    tRaw = nullptr;
    return sites;
}

}  // namespace bench::allocations

void* operator new(std::size_t size) { return bench::allocations::allocate(size); }
void* operator new[](std::size_t size) { return bench::allocations::allocate(size); }
// The pointers come from malloc above; the compiler cannot see that through operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
