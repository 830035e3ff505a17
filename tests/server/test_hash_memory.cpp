// A hash's working memory kept between the hashes of one thread: the same
// answers as in fresh memory, one region for every hash of a cost, wiped
// whenever no hash holds it, and no other mapping touched. (A worker's hashes
// in its kept memory: test_hash_workers.cpp.)
#include "server/hashmemory.h"
#include "server/passwords.h"
#include "server_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>

using namespace srvtest;

namespace {
// Big enough to be a hash's memory as the server's cost is (19 MiB), small
// enough to be quick.
const server::HashCost kCost{1, 2u * 1024u * 1024u};
const server::HashCost kOtherCost{1, 3u * 1024u * 1024u};
}  // namespace

TEST(HashMemory, HashesInAScopeShareOneRegionWipedAfterEachAndAgreeWithFreshMemory) {
    ASSERT_TRUE(PasswordsReady());
    const long long mappedBefore = server::KeptHashMemoryOfThisThread().regionsMapped;
    const long long lentBefore = server::KeptHashMemoryOfThisThread().lent;
    const QString fresh = server::HashPassword(kWidePassword, kCost);
    EXPECT_EQ(server::KeptHashMemoryOfThisThread().lent, lentBefore) << "nothing is kept outside a scope";
    {
        server::KeepHashMemory keep;
        const QString kept = server::HashPassword(kWidePassword, kCost);
        EXPECT_TRUE(server::VerifyPassword(fresh, kWidePassword));
        EXPECT_FALSE(server::VerifyPassword(fresh, QStringLiteral("wrong one")));
        EXPECT_TRUE(server::VerifyPassword(kept, kWidePassword));
        server::KeptHashMemory k = server::KeptHashMemoryOfThisThread();
        EXPECT_EQ(k.regionsMapped, mappedBefore + 1);
        EXPECT_EQ(k.lent, lentBefore + 4);
        EXPECT_EQ(k.size, std::size_t{kCost.memLimit});
        EXPECT_FALSE(k.lentNow);
        EXPECT_TRUE(k.wiped) << "what a hash leaves derives from the password";

        // Another cost takes a region of its size in place of the old one.
        const QString other = server::HashPassword(kWidePassword, kOtherCost);
        EXPECT_TRUE(server::VerifyPassword(other, kWidePassword));
        k = server::KeptHashMemoryOfThisThread();
        EXPECT_EQ(k.regionsMapped, mappedBefore + 2);
        EXPECT_EQ(k.size, std::size_t{kOtherCost.memLimit});
        EXPECT_TRUE(k.wiped);
    }
    EXPECT_EQ(server::KeptHashMemoryOfThisThread().size, 0u) << "the scope's end gives the region back";
    // Made in kept memory, checked in fresh memory.
    server::KeepHashMemory keep;
    const QString kept = server::HashPassword(kWidePassword, kCost);
    EXPECT_TRUE(server::VerifyPassword(kept, kWidePassword));
}

TEST(HashMemory, OtherMappingsInAScopeAreTheLibrarysOwn) {
    const long long mappedBefore = server::KeptHashMemoryOfThisThread().regionsMapped;
    server::KeepHashMemory keep;
    const std::size_t size = kCost.memLimit;
    void* first = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(first, MAP_FAILED);
    EXPECT_TRUE(server::KeptHashMemoryOfThisThread().lentNow);
    std::memset(first, 0x5a, size);
    // While the kept region is lent, and for what is not a hash's memory, the
    // C library maps and unmaps as it always does.
    void* second = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* small = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(second, MAP_FAILED);
    ASSERT_NE(small, MAP_FAILED);
    EXPECT_NE(second, first);
    EXPECT_EQ(munmap(second, size), 0);
    EXPECT_EQ(munmap(small, 4096), 0);
    EXPECT_EQ(server::KeptHashMemoryOfThisThread().regionsMapped, mappedBefore + 1);

    EXPECT_EQ(munmap(first, size), 0);
    server::KeptHashMemory k = server::KeptHashMemoryOfThisThread();
    EXPECT_FALSE(k.lentNow);
    EXPECT_TRUE(k.wiped);
    // The next hash's memory is the same region.
    void* again = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(munmap(again, size), 0);
    EXPECT_EQ(server::KeptHashMemoryOfThisThread().regionsMapped, mappedBefore + 1);
}
