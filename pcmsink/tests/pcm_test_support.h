#pragma once
// Helpers shared by the pcmsink tests on winport: the virtual device set-up
// and the matching of played blocks against the written ones (patterns and
// waits: pcm_pattern.h).

#include <gtest/gtest.h>
#include <winport/virtual_wave.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pcm_pattern.h"

namespace pcmtest {

namespace vw = winport::virtual_wave;

// Captured standard error without the device's own notes ("[waveout] ...").
// The device thread writes them whenever it likes (the open note right after
// waveOutOpen returns), so they may land inside any capture.
inline std::string without_device_notes(const std::string& text) {
    std::string kept;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, 10, "[waveout] ") != 0) kept.append(text, at, end - at);
        at = end;
    }
    return kept;
}

inline bool all_zero(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes)
        if (b) return false;
    return true;
}

inline std::vector<uint8_t> as_bytes(const std::vector<char>& chars) {
    return std::vector<uint8_t>(chars.begin(), chars.end());
}

// The blocks that carry anything but silence, in play order.
inline std::vector<std::vector<uint8_t>> sound_blocks() {
    std::vector<std::vector<uint8_t>> out;
    for (auto& block : vw::blocks())
        if (!all_zero(block.bytes)) out.push_back(block.bytes);
    return out;
}

constexpr size_t kDeviceBlock = 4096;

// The device blocks that one accepted write becomes: block-sized pieces of
// the packet, the last one short.
inline void append_blocks(const std::vector<char>& packet,
                          std::vector<std::vector<uint8_t>>& blocks) {
    for (size_t at = 0; at < packet.size(); at += kDeviceBlock) {
        const size_t n = std::min(kDeviceBlock, packet.size() - at);
        blocks.emplace_back(packet.begin() + at, packet.begin() + at + n);
    }
}

struct StreamMatch {
    bool ok = true;
    size_t matched = 0;  // expected blocks found, in order
    std::string error;
};

// Checks that the played bytes are the expected blocks in order, with only
// whole silence blocks (4096 zeros) between them, up to some cut. Sound
// blocks never contain a zero byte (see pattern()); muted blocks are all
// zero, so each run of zeros must be the muted blocks due there plus whole
// silence blocks. The run at the very end may be any length: whatever the
// device appends after the last block.
inline StreamMatch match_stream(const std::vector<uint8_t>& played,
                                const std::vector<std::vector<uint8_t>>& expected) {
    StreamMatch m;
    size_t p = 0;
    while (p < played.size()) {
        if (played[p] != 0) {
            const auto& block =
                m.matched < expected.size() ? expected[m.matched] : std::vector<uint8_t>();
            if (block.empty() || all_zero(block) || p + block.size() > played.size() ||
                !std::equal(block.begin(), block.end(), played.begin() + p)) {
                m.ok = false;
                m.error = "sound at byte " + std::to_string(p) + " is not expected block " +
                          std::to_string(m.matched);
                return m;
            }
            p += block.size();
            ++m.matched;
            continue;
        }
        size_t run = 0;
        while (p + run < played.size() && played[p + run] == 0) ++run;
        const bool last_run = p + run == played.size();
        // The most muted blocks that, with whole silence blocks, fill the run.
        size_t best = SIZE_MAX, muted = 0;
        for (size_t j = 0;; ++j) {
            if (muted <= run && (last_run || (run - muted) % kDeviceBlock == 0)) best = j;
            if (m.matched + j >= expected.size() || !all_zero(expected[m.matched + j])) break;
            muted += expected[m.matched + j].size();
            if (muted > run) break;
        }
        if (best == SIZE_MAX) {
            m.ok = false;
            m.error = "zero run of " + std::to_string(run) + " bytes at byte " + std::to_string(p) +
                      " is not muted blocks plus silence blocks";
            return m;
        }
        m.matched += best;
        p += run;
    }
    return m;
}

// Every test starts on a fresh virtual device that plays faster than real
// time, so that silence does not pile up without bound.
class VirtualDeviceTest : public testing::Test {
protected:
    static constexpr double kSpeed = 20.0;
    void SetUp() override {
        vw::enable(true);
        vw::reset();
        vw::setSpeed(kSpeed);
    }
    // Releases any hold before the objects under test close the device.
    void TearDown() override {
        vw::reset();
        vw::setSpeed(kSpeed);
    }
};

}  // namespace pcmtest
