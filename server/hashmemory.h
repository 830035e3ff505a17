#pragma once
// Argon2id's working memory, kept between the hashes of one thread.
//
// libsodium maps the 19 MiB of every hash afresh and unmaps them after. A
// fresh page is faulted in, zeroed by the kernel and, under a hypervisor,
// backed by the host as well: measured on the servers' machines a check in
// fresh memory took two to four times as long as one in memory used before,
// and seven workers at once over four times as long. The program's own
// mmap/munmap hand a thread inside a KeepHashMemory scope the one region it
// keeps for its hashes, and take it back wiped instead of unmapping it.
// Every other mapping, and every mapping outside a scope, goes straight to
// the C library. A hash worker process (server/hashworker.h) holds the scope
// for its whole life; its region goes with the process.
#include <cstddef>

namespace server {

class KeepHashMemory {
public:
    KeepHashMemory();
    ~KeepHashMemory();
    KeepHashMemory(const KeepHashMemory&) = delete;
    KeepHashMemory& operator=(const KeepHashMemory&) = delete;
};

// What the calling thread's keeping has done.
struct KeptHashMemory {
    long long regionsMapped = 0;  // regions the C library mapped for it
    long long lent = 0;           // times a hash was handed the kept region
    std::size_t size = 0;         // the kept region's size, 0 for none
    bool lentNow = false;         // a hash holds it at this moment
    bool wiped = true;            // every byte of it is zero
};
KeptHashMemory KeptHashMemoryOfThisThread();

}  // namespace server
