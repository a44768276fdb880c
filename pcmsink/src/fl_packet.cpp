#include "fl_packet.h"

#include <cassert>
#include <cstdlib>

std::atomic<FLPacket::FreeFn> FLPacket::free_pkt{nullptr};

void fl_default_free_pkt(FLPacket* pkt) {
    free(pkt->data);
    pkt->data = nullptr;
    pkt->size = 0;
}

void fl_install_default_free_pkt() {
    FLPacket::FreeFn expected = nullptr;
    FLPacket::free_pkt.compare_exchange_strong(expected, &fl_default_free_pkt);
}

void fl_release_packet(FLPacket* pkt) {
    assert(FLPacket::free_pkt);
    FLPacket::FreeFn fn = FLPacket::free_pkt.load();
    // A release before any queue exists must still not leak or crash.
    (fn ? fn : &fl_default_free_pkt)(pkt);
}
