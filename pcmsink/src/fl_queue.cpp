/*
 * Links packets into a list of malloc'd nodes, appended at tail and taken from head, with the
 * counts changed under the same mutex. Writers held back by the bound sleep on not_full until get
 * frees a place, and a blocking get sleeps on not_empty until an append. Abort ends both waits for
 * good, and flush then releases what is left.
 */
#include "fl_queue.h"

#include <cstdlib>

#include "diagnostic_line.h"

FLQueue::FLQueue() { fl_install_default_free_pkt(); }

FLQueue::~FLQueue() {
    if (!aborted.load()) abort();
    flush();
}

void FLQueue::append_locked(Node* node) {
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    packet_count += 1;
    // A packet of 4096 bytes adds 4116; get must subtract the same sum or size() drifts.
    byte_count += node->pkt.size + kFLPacketRecordBytes;
    not_empty.notify_one();
}

int FLQueue::put(const FLPacket& pkt) {
    auto* node = static_cast<Node*>(malloc(sizeof(Node)));
    if (!node) return FLQ_NOMEM;
    node->pkt = pkt;
    node->next = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    append_locked(node);
    return FLQ_OK;
}

int FLQueue::put_bounded(const FLPacket& pkt, int max_packets, bool block) {
    if (aborted.load()) return FLQ_ABORTED;
    auto* node = static_cast<Node*>(malloc(sizeof(Node)));
    if (!node) return FLQ_NOMEM;
    node->pkt = pkt;
    node->next = nullptr;

    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (aborted.load()) {
            free(node);
            return FLQ_ABORTED;
        }
        if (packet_count < max_packets) {
            append_locked(node);
            return FLQ_OK;
        }
        if (!block) {
            stderr_line(orxa::DiagnosticKind::Event, "--- queue: drop pkt\n");
            free(node);
            return FLQ_DROPPED;
        }
        // The wait releases the mutex, so the flag and the count are both checked again after each
        // wake-up.
        not_full.wait(lock);
    }
}

int FLQueue::get(FLPacket* out, bool block) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // Checked before head, so packets still queued at an abort can no longer be taken, only
        // flushed.
        if (aborted.load()) return FLQ_ABORTED;
        if (head) break;
        if (!block) return FLQ_EMPTY;
        not_empty.wait(lock);
    }
    Node* node = head;
    head = node->next;
    if (!head) tail = nullptr;
    byte_count -= node->pkt.size + kFLPacketRecordBytes;
    packet_count -= 1;
    *out = node->pkt;
    free(node);
    not_full.notify_one();
    return FLQ_OK;
}

void FLQueue::abort() {
    if (aborted.load()) return;
    // Holding the mutex keeps the flag from changing between a waiter's check and its sleep, where
    // the wake-up would be lost.
    std::lock_guard<std::mutex> lock(mutex);
    aborted.store(true);
    not_empty.notify_all();
    not_full.notify_all();
}

void FLQueue::flush() {
    std::lock_guard<std::mutex> lock(mutex);
    for (Node* node = head; node;) {
        Node* next = node->next;
        fl_release_packet(&node->pkt);
        free(node);
        node = next;
    }
    head = tail = nullptr;
    packet_count = 0;
    byte_count = 0;
}

int FLQueue::size() const {
    std::lock_guard<std::mutex> lock(mutex);
    return byte_count;
}

int FLQueue::count() const {
    std::lock_guard<std::mutex> lock(mutex);
    return packet_count;
}
