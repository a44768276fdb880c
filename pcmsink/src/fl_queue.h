#pragma once
// First-in first-out queue of PCM packets between one writer and the fill
// thread, with a bounded put and an abort that releases every waiter.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "fl_packet.h"

// Results of the queue operations.
enum FLQueueResult : int {
    FLQ_OK = 0,       // done
    FLQ_ABORTED = 1,  // aborted: nothing queued or taken
    FLQ_EMPTY = 2,    // non-blocking get on an empty queue
    FLQ_DROPPED = 3,  // non-blocking bounded put on a full queue
    FLQ_NOMEM = 4,    // no memory for a node: nothing queued
};

class FLQueue {
public:
    FLQueue();
    virtual ~FLQueue();
    FLQueue(const FLQueue&) = delete;
    FLQueue& operator=(const FLQueue&) = delete;

    // Appends without bound and without waiting; does not look at the abort flag.
    int put(const FLPacket& pkt);
    // Appends while fewer than max_packets are queued; otherwise waits (block)
    // or drops the packet (it stays with the caller).
    int put_bounded(const FLPacket& pkt, int max_packets, bool block);
    // Removes the oldest packet into *out (untouched unless the result is 0).
    int get(FLPacket* out, bool block);
    // Sets the final aborted state and wakes every waiter.
    void abort();
    // Releases every queued packet; the aborted state is kept.
    void flush();
    // Queued PCM bytes plus kFLPacketRecordBytes per packet.
    int size() const;

    bool is_aborted() const { return aborted.load(); }
    int count() const;

private:
    struct Node {
        FLPacket pkt;
        Node* next;
    };
    void append_locked(Node* node);

    std::atomic<bool> aborted{false};
    Node* head = nullptr;
    Node* tail = nullptr;
    int32_t packet_count = 0;
    int32_t byte_count = 0;
    mutable std::mutex mutex;
    std::condition_variable not_empty;
    std::condition_variable not_full;
};
