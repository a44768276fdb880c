// Memory faulted in ahead of its writers: every page of the range asked for is
// resident afterwards, wherever the range starts and ends, and what the memory
// held stays.

#include "prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <tuple>
#include <vector>

namespace {

size_t const kPage = size_t(sysconf(_SC_PAGESIZE));

// Fresh anonymous memory, unmapped at the end of the scope.
struct Fresh {
    explicit Fresh(size_t bytes) : size(bytes) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        at = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
        // Pages one by one, so that the pages past a range stay out.
        if (at) madvise(at, size, MADV_NOHUGEPAGE);
    }
    ~Fresh() {
        if (at) munmap(at, size);
    }
    // Which pages of [from, from + bytes) are resident.
    std::vector<bool> resident(size_t from, size_t bytes) const {
        size_t const first = from / kPage, last = (from + bytes - 1) / kPage;
        std::vector<unsigned char> v(last - first + 1);
        std::vector<bool> out;
        if (mincore(at + first * kPage, v.size() * kPage, v.data()) != 0) return out;
        for (unsigned char c : v) out.push_back(c & 1);
        return out;
    }
    uint8_t* at = nullptr;
    size_t size;
};

struct Range {
    size_t offset;
    size_t bytes;
};

void PrintTo(Range const& r, std::ostream* os) { *os << r.bytes << " bytes at " << r.offset; }

using Method = ff::Prefault::Method;

class PrefaultRanges : public ::testing::TestWithParam<std::tuple<Method, Range>> {};

TEST_P(PrefaultRanges, EveryPageOfTheRangeIsResidentAndKeepsItsBytes) {
    auto const [method, r] = GetParam();
    Fresh mem(size_t(16) << 20);
    ASSERT_TRUE(mem.at);
    // Bytes already written at both ends must survive (the slots next to a range hold copies).
    mem.at[r.offset] = 0x5a;
    mem.at[r.offset + r.bytes - 1] = 0xa5;
    ff::Prefault prefault(method);
    prefault.start(mem.at + r.offset, r.bytes);
    prefault.wait();
    std::vector<bool> const resident = mem.resident(r.offset, r.bytes);
    ASSERT_FALSE(resident.empty());
    for (size_t i = 0; i < resident.size(); ++i) EXPECT_TRUE(resident[i]) << "page " << i;
    EXPECT_EQ(mem.at[r.offset], 0x5a);
    EXPECT_EQ(mem.at[r.offset + r.bytes - 1], 0xa5);
    EXPECT_FALSE(mem.resident(r.offset + r.bytes + 2 * kPage, 1)[0]) << "beyond the range";
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PrefaultRanges,
    ::testing::Combine(::testing::Values(Method::Best, Method::Touch),
                       ::testing::Values(Range{0, size_t(2) << 20},  // one piece
                                         Range{64, 3 * 4096},        // starts inside a page
                                         Range{8192 + 100, (size_t(5) << 20) + 77},  // ragged
                                         Range{3 * 4096 + 1, 4 * 4096})));

// A range that is not whole pages of its own (heap memory) is touched only
// inside itself: the sanitizer sees any byte written next to it.
TEST(Prefault, TouchesStayInsideTheRangeAndKeepItsBytes) {
    for (size_t bytes : {size_t(1), size_t(4097), (size_t(3) << 20) + 5}) {
        std::vector<uint8_t> heap(bytes);
        for (size_t i = 0; i < bytes; ++i) heap[i] = uint8_t(i * 7 + 1);
        ff::Prefault prefault(Method::Touch);
        prefault.start(heap.data(), bytes);
        prefault.wait();
        for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(heap[i], uint8_t(i * 7 + 1)) << i;
    }
}

TEST(Prefault, WritesWhileItRunsStayWhenTheKernelFaultsThePagesIn) {
    ff::Prefault prefault;
    if (!prefault.leavesContents()) GTEST_SKIP() << "writers wait for the thread here";
    size_t const bytes = size_t(64) << 20;
    Fresh mem(bytes);
    ASSERT_TRUE(mem.at);
    prefault.start(mem.at, bytes);
    // Written from the front while the thread works from the back: they meet.
    for (size_t at = 0; at < bytes; at += kPage) mem.at[at] = uint8_t(at / kPage);
    prefault.wait();
    for (size_t at = 0; at < bytes; at += kPage)
        ASSERT_EQ(mem.at[at], uint8_t(at / kPage)) << "page " << at / kPage;
}

}  // namespace
