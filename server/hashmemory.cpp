#include "server/hashmemory.h"

#include <algorithm>
#include <dlfcn.h>
#include <sodium.h>
#include <sys/mman.h>

namespace {

// Smaller mappings are not a hash's memory (libsodium's least is 8 KiB,
// the server's cost 19 MiB); they are never kept.
constexpr std::size_t kLeastKept = 1u << 20;

using MmapFn = void* (*)(void*, std::size_t, int, int, int, off_t);
using MunmapFn = int (*)(void*, std::size_t);

MmapFn RealMmap() {
    static const auto fn = reinterpret_cast<MmapFn>(dlsym(RTLD_NEXT, "mmap"));
    return fn;
}
MunmapFn RealMunmap() {
    static const auto fn = reinterpret_cast<MunmapFn>(dlsym(RTLD_NEXT, "munmap"));
    return fn;
}

// Plain data only: it is read inside every mapping of the thread, where a
// thread-local with a destructor would register itself (and allocate).
struct Kept {
    int scopes = 0;
    void* base = nullptr;
    std::size_t size = 0;
    bool lent = false;
    long long regionsMapped = 0;
    long long lentCount = 0;
};
thread_local Kept kept;

bool IsHashMemory(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset) {
    return addr == nullptr && fd == -1 && offset == 0 && length >= kLeastKept && prot == (PROT_READ | PROT_WRITE) &&
           (flags & MAP_ANONYMOUS) && (flags & MAP_PRIVATE) && !(flags & (MAP_FIXED | MAP_SHARED));
}

}  // namespace

extern "C" void* mmap(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset) noexcept {
    const MmapFn real = RealMmap();
    if (kept.scopes == 0 || kept.lent || !IsHashMemory(addr, length, prot, flags, fd, offset))
        return real(addr, length, prot, flags, fd, offset);
    if (kept.base && kept.size != length) {
        // Another cost: the old region is of no more use.
        RealMunmap()(kept.base, kept.size);
        kept.base = nullptr;
        kept.size = 0;
    }
    if (!kept.base) {
        void* region = real(nullptr, length, prot, flags, -1, 0);
        if (region == MAP_FAILED) return region;
        kept.base = region;
        kept.size = length;
        ++kept.regionsMapped;
    }
    kept.lent = true;
    ++kept.lentCount;
    return kept.base;
}

extern "C" int munmap(void* addr, std::size_t length) noexcept {
    if (kept.lent && addr == kept.base && length == kept.size) {
        // What the hash left there derives from the password: it goes, as it
        // would with the pages.
        sodium_memzero(addr, length);
        kept.lent = false;
        return 0;
    }
    return RealMunmap()(addr, length);
}

namespace server {

KeepHashMemory::KeepHashMemory() { ++kept.scopes; }

KeepHashMemory::~KeepHashMemory() {
    if (--kept.scopes > 0 || !kept.base || kept.lent) return;
    RealMunmap()(kept.base, kept.size);
    kept.base = nullptr;
    kept.size = 0;
}

KeptHashMemory KeptHashMemoryOfThisThread() {
    KeptHashMemory k;
    k.regionsMapped = kept.regionsMapped;
    k.lent = kept.lentCount;
    k.size = kept.size;
    k.lentNow = kept.lent;
    if (kept.base) {
        const auto* bytes = static_cast<const unsigned char*>(kept.base);
        k.wiped = std::all_of(bytes, bytes + kept.size, [](unsigned char b) { return b == 0; });
    }
    return k;
}

}  // namespace server
