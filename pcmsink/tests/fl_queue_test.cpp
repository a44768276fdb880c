// FLQueue and FLPacketPool: result codes, byte counts, waking on abort and
// buffer recycling.
#include "fl_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "fl_packet_pool.h"

namespace {

using namespace std::chrono_literals;
// Upper limit for waits that are expected to end. It is reached only when something hangs, so a
// generous value does not slow a passing run.
constexpr auto kDeadline = 10s;

// The buffer belongs to whoever holds the packet: a put that returns FLQ_OK hands it to the queue,
// after any other result the caller must still release it. Size 0 still allocates one byte, so
// data does not depend on what malloc(0) returns.
FLPacket make_packet(int size, char fill = 'x') {
    FLPacket pkt{};
    pkt.data = static_cast<char*>(malloc(size > 0 ? size : 1));
    pkt.capacity = size;
    pkt.size = size;
    memset(pkt.data, fill, size);
    return pkt;
}

TEST(FLQueue, InstallsDefaultReleaseFunction) {
    FLQueue queue;
    EXPECT_EQ(FLPacket::free_pkt.load(), &fl_default_free_pkt);
}

// Capacity stays at 64 although the buffer is gone, so after a release only data tells whether the
// record still holds memory.
TEST(FLQueue, DefaultReleaseKeepsCapacity) {
    FLPacket pkt = make_packet(64);
    fl_default_free_pkt(&pkt);
    EXPECT_EQ(pkt.data, nullptr);
    EXPECT_EQ(pkt.size, 0);
    EXPECT_EQ(pkt.capacity, 64);
}

TEST(FLQueue, NonBlockingGetOnEmptyQueueLeavesOutputUntouched) {
    FLQueue queue;
    FLPacket out{};
    // An arbitrary marker: a get that wrote to the output on its way to FLQ_EMPTY would change it.
    out.size = 77;
    EXPECT_EQ(queue.get(&out, false), FLQ_EMPTY);
    EXPECT_EQ(out.size, 77);
}

TEST(FLQueue, PacketsComeOutInOrderWithByteCounts) {
    FLQueue queue;
    ASSERT_EQ(queue.put(make_packet(4096, 'a')), FLQ_OK);
    ASSERT_EQ(queue.put_bounded(make_packet(100, 'b'), 3, false), FLQ_OK);
    // Each queued packet counts its data plus 20 bytes: 4096 + 20 + 100 + 20 = 4236. Taking the
    // first leaves 100 + 20 = 120.
    EXPECT_EQ(queue.size(), 4236);
    EXPECT_EQ(queue.count(), 2);

    FLPacket out{};
    ASSERT_EQ(queue.get(&out, false), FLQ_OK);
    EXPECT_EQ(out.size, 4096);
    EXPECT_EQ(out.data[0], 'a');
    EXPECT_EQ(queue.size(), 120);
    fl_release_packet(&out);

    ASSERT_EQ(queue.get(&out, true), FLQ_OK);
    EXPECT_EQ(out.size, 100);
    EXPECT_EQ(out.data[0], 'b');
    EXPECT_EQ(queue.size(), 0);
    fl_release_packet(&out);
}

TEST(FLQueue, NonBlockingBoundedPutOnFullQueueDrops) {
    FLQueue queue;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(queue.put_bounded(make_packet(10), 3, false), FLQ_OK);
    FLPacket extra = make_packet(10);
    testing::internal::CaptureStderr();
    EXPECT_EQ(queue.put_bounded(extra, 3, false), FLQ_DROPPED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "--- queue: drop pkt\n");
    EXPECT_EQ(queue.count(), 3);
    fl_release_packet(&extra);  // the dropped packet stayed with the caller
}

TEST(FLQueue, UnboundedPutIgnoresBound) {
    FLQueue queue;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(queue.put(make_packet(1)), FLQ_OK);
    EXPECT_EQ(queue.count(), 5);
    EXPECT_EQ(queue.size(), 5 * 21);
}

TEST(FLQueue, AbortedQueueRefusesBoundedPutAndGet) {
    FLQueue queue;
    ASSERT_EQ(queue.put(make_packet(8)), FLQ_OK);
    queue.abort();
    queue.abort();  // a second abort does nothing
    EXPECT_TRUE(queue.is_aborted());
    FLPacket pkt = make_packet(8);
    // One packet against a bound of 3 leaves room, so it is the abort that refuses this put, and a
    // blocking call returns at once.
    EXPECT_EQ(queue.put_bounded(pkt, 3, true), FLQ_ABORTED);
    FLPacket out{};
    // The abort takes precedence over queued data: the packet put earlier is not handed out.
    EXPECT_EQ(queue.get(&out, true), FLQ_ABORTED);
    EXPECT_EQ(queue.get(&out, false), FLQ_ABORTED);
    EXPECT_EQ(queue.count(), 1);  // kept until flush or destruction
    fl_release_packet(&pkt);
}

TEST(FLQueue, FlushReleasesPacketsAndKeepsRunning) {
    FLQueue queue;
    ASSERT_EQ(queue.put(make_packet(100)), FLQ_OK);
    ASSERT_EQ(queue.put(make_packet(200)), FLQ_OK);
    queue.flush();
    EXPECT_EQ(queue.size(), 0);
    EXPECT_EQ(queue.count(), 0);
    EXPECT_FALSE(queue.is_aborted());
    FLPacket out{};
    // FLQ_EMPTY rather than FLQ_ABORTED shows that the queue can still be used after a flush.
    EXPECT_EQ(queue.get(&out, false), FLQ_EMPTY);
}

TEST(FLQueueThreaded, BlockingBoundedPutWaitsForGet) {
    FLQueue queue;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(queue.put_bounded(make_packet(10, char('0' + i)), 3, true), FLQ_OK);

    // The future is declared after the queue and so destroyed before it. Its destructor waits for
    // the async task, which keeps the captured reference valid.
    auto producer = std::async(std::launch::async,
                               [&] { return queue.put_bounded(make_packet(10, '3'), 3, true); });
    // It cannot finish while the queue is full.
    EXPECT_EQ(producer.wait_for(50ms), std::future_status::timeout);

    FLPacket out{};
    // One get brings the count from 3 to 2, which lets the waiting put append its packet behind
    // '1' and '2'.
    ASSERT_EQ(queue.get(&out, false), FLQ_OK);
    EXPECT_EQ(out.data[0], '0');
    fl_release_packet(&out);
    ASSERT_EQ(producer.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(producer.get(), FLQ_OK);
    EXPECT_EQ(queue.count(), 3);
    for (char expected : {'1', '2', '3'}) {
        ASSERT_EQ(queue.get(&out, false), FLQ_OK);
        EXPECT_EQ(out.data[0], expected);
        fl_release_packet(&out);
    }
}

TEST(FLQueueThreaded, BlockingGetWaitsForPut) {
    FLQueue queue;
    auto consumer = std::async(std::launch::async, [&] {
        FLPacket out{};
        int result = queue.get(&out, true);
        // The size is copied before the release because the default release function sets it to 0.
        int size = out.size;
        fl_release_packet(&out);
        return std::make_pair(result, size);
    });
    ASSERT_EQ(queue.put(make_packet(42)), FLQ_OK);
    ASSERT_EQ(consumer.wait_for(kDeadline), std::future_status::ready);
    // The cast makes both sides a pair of two ints, the type the lambda returns.
    EXPECT_EQ(consumer.get(), std::make_pair(int(FLQ_OK), 42));
}

TEST(FLQueueThreaded, AbortWakesBothSidesOfOneQueue) {
    // With bound 0 the producer can never append while the consumer finds
    // no packet: both wait on the same queue, and abort must release both.
    FLQueue queue;
    // Kept in a local variable because the refused put leaves the buffer with this test, which
    // releases it at the end.
    FLPacket waiting = make_packet(10);
    auto producer =
        std::async(std::launch::async, [&] { return queue.put_bounded(waiting, 0, true); });
    auto consumer = std::async(std::launch::async, [&] {
        FLPacket out{};
        return queue.get(&out, true);
    });
    EXPECT_EQ(producer.wait_for(20ms), std::future_status::timeout);
    // It does not matter whether the consumer is already waiting here: a get that starts after the
    // abort returns FLQ_ABORTED as well.
    queue.abort();
    ASSERT_EQ(producer.wait_for(kDeadline), std::future_status::ready);
    ASSERT_EQ(consumer.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(producer.get(), FLQ_ABORTED);
    EXPECT_EQ(consumer.get(), FLQ_ABORTED);
    EXPECT_EQ(queue.count(), 0);  // the producer's packet was not queued
    fl_release_packet(&waiting);
}

TEST(FLQueueThreaded, ProducerAndConsumerKeepOrderAndCounts) {
    FLQueue queue;
    constexpr int kPackets = 2000;
    std::thread producer([&] {
        for (int i = 0; i < kPackets; ++i) {
            // Size and fill identify the packet: i = 130 gives 31 bytes of value 2. The pair
            // repeats only after 3200 packets, more than are sent, so a lost or swapped packet
            // shows. Sizes start at 1 so that there is a last byte to check, and fills stay below
            // 128 so that they fit a signed char.
            FLPacket pkt = make_packet(1 + i % 50, char(i % 128));
            ASSERT_EQ(queue.put_bounded(pkt, 3, true), FLQ_OK);
        }
    });
    for (int i = 0; i < kPackets; ++i) {
        FLPacket out{};
        ASSERT_EQ(queue.get(&out, true), FLQ_OK);
        ASSERT_EQ(out.size, 1 + i % 50);
        ASSERT_EQ(out.data[out.size - 1], char(i % 128));
        fl_release_packet(&out);
    }
    producer.join();
    EXPECT_EQ(queue.size(), 0);
}

class FLPacketPoolTest : public testing::Test {
protected:
    // Declared before the pool so that it is constructed first and the release function is in
    // place before the pool exists.
    FLQueue queue_;  // installs the release function
    FLPacketPool pool_;
};

TEST_F(FLPacketPoolTest, TakeZeroFromEmptyPoolAllocatesNothing) {
    FLPacket pkt = pool_.take(0);
    EXPECT_EQ(pkt.capacity, 0);
    EXPECT_EQ(pkt.size, 0);
    EXPECT_EQ(pkt.data, nullptr);
    EXPECT_EQ(pkt.aux0, 0u);
    EXPECT_EQ(pkt.aux1, 0u);
}

TEST_F(FLPacketPoolTest, TakeGrowsToExactlyTheRequest) {
    FLPacket pkt = pool_.take(4096);
    ASSERT_NE(pkt.data, nullptr);
    EXPECT_EQ(pkt.capacity, 4096);
    memset(pkt.data, 'z', 4096);
    // Set as a user of the buffer would; the next take must hand the record out with size 0 again.
    pkt.size = 4096;
    pool_.give(pkt);
    EXPECT_EQ(pkt.data, nullptr);  // the caller's record is zeroed
    EXPECT_EQ(pkt.capacity, 0);

    // The only pooled buffer holds 4096 bytes, too few for 5000, so it is enlarged to exactly the
    // request instead of being rounded up.
    FLPacket grown = pool_.take(5000);
    EXPECT_EQ(grown.capacity, 5000);
    EXPECT_EQ(grown.size, 0);
    EXPECT_EQ(grown.data[4095], 'z');  // realloc kept the contents
    pool_.give(grown);

    FLPacket smaller = pool_.take(100);  // never shrinks
    EXPECT_EQ(smaller.capacity, 5000);
    pool_.give(smaller);
    // The same buffer went round three times, so one is left in the pool.
    EXPECT_EQ(pool_.count(), 1);
}

// The pool hands out the buffer that was given back first. All requests are for 10 bytes, so no
// buffer has to grow and the addresses can be compared.
TEST_F(FLPacketPoolTest, BuffersAreReusedInTurn) {
    FLPacket a = pool_.take(10);
    FLPacket b = pool_.take(10);
    char* first = a.data;
    char* second = b.data;
    pool_.give(a);
    pool_.give(b);
    FLPacket again = pool_.take(10);
    FLPacket next = pool_.take(10);
    EXPECT_EQ(again.data, first);
    EXPECT_EQ(next.data, second);
    EXPECT_EQ(pool_.count(), 0);
    pool_.give(again);
    pool_.give(next);
}

TEST_F(FLPacketPoolTest, ClearReleasesEverything) {
    // Each round takes back the buffer it has just given, so the loop leaves one in the pool, not
    // four. Holding two at once below is what forces a second allocation.
    for (int i = 0; i < 4; ++i) {
        FLPacket pkt = pool_.take(128);
        pool_.give(pkt);
    }
    FLPacket a = pool_.take(128), b = pool_.take(128);
    pool_.give(a);
    pool_.give(b);
    EXPECT_EQ(pool_.count(), 2);
    pool_.clear();
    EXPECT_EQ(pool_.count(), 0);
    // A leftover buffer would come back with its 128 bytes even for a request of 0, so null data
    // shows that the pool is really empty.
    EXPECT_EQ(pool_.take(0).data, nullptr);
}

}  // namespace
