/*
 * Takes apart and rebuilds the pieces of H.264 data a cut by packet needs. parseAvcConfig and
 * writeAvcConfig turn the container's avcC record into parameter sets and back, annexBUnits
 * followed by toLengthPrefixed converts encoder output to the container's packet form, and the
 * remaining functions look inside units. Nothing is remembered between calls.
 */
#include "h264_units.h"

namespace orxa::encode {

namespace {

// Exp-Golomb reading of the first bits of an RBSP (emulation prevention removed).
class BitReader {
public:
    explicit BitReader(Bytes const& unit) {
        for (size_t i = 1; i < unit.size(); ++i) {  // after the NAL header
            // A 3 after two zero bytes was put in by the encoder to avoid a false start code: 0 0
            // 3 1 is read as 0 0 1.
            if (zeros_ >= 2 && unit[i] == 3) {
                zeros_ = 0;
                continue;
            }
            zeros_ = unit[i] == 0 ? zeros_ + 1 : 0;
            rbsp_.push_back(unit[i]);
        }
    }
    int bit() {
        if (pos_ >= rbsp_.size() * 8) return -1;
        int const b = (rbsp_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
        ++pos_;
        return b;
    }
    void skip(int bits) { pos_ += size_t(bits); }
    // Counts zeros up to the first 1, then reads as many bits more: for 00101 there are two zeros,
    // value goes 1, 2, 5, and the result is 4. Over 30 zeros is refused, which keeps value inside
    // an int.
    int ue() {
        int zeros = 0;
        for (;;) {
            int const b = bit();
            if (b < 0 || (b == 0 && ++zeros > 30)) return -1;
            if (b == 1) break;
        }
        int value = 1;
        for (int i = 0; i < zeros; ++i) {
            int const b = bit();
            if (b < 0) return -1;
            value = value << 1 | b;
        }
        return value - 1;
    }

private:
    Bytes rbsp_;
    size_t pos_ = 0;
    int zeros_ = 0;
};

}  // namespace

bool parseAvcConfig(uint8_t const* data, size_t size, AvcConfig* out) {
    // An avcC record starts with version 1, while Annex B data starts with a zero byte.
    if (!data || size < 7 || data[0] != 1) return false;
    out->profile = data[1];
    out->compatibility = data[2];
    out->level = data[3];
    out->lengthSize = (data[4] & 3) + 1;
    size_t at = 5;
    auto readList = [&](std::vector<Bytes>* list, int count) {
        for (int i = 0; i < count; ++i) {
            if (at + 2 > size) return false;
            size_t const n = size_t(data[at]) << 8 | data[at + 1];
            at += 2;
            if (at + n > size) return false;
            list->emplace_back(data + at, data + at + n);
            at += n;
        }
        return true;
    };
    // The count is read and `at` moved on before readList runs, so the list starts right after it.
    if (!readList(&out->sps, data[at++] & 0x1f)) return false;
    if (at >= size || !readList(&out->pps, data[at++])) return false;
    out->tail.assign(data + at, data + size);
    // The two bits can also say 3; lengths of 1, 2 and 4 are accepted.
    return out->lengthSize != 3;
}

Bytes writeAvcConfig(AvcConfig const& c) {
    Bytes out{1, c.profile, c.compatibility, c.level, uint8_t(0xfc | (c.lengthSize - 1))};
    auto writeList = [&](std::vector<Bytes> const& list) {
        for (Bytes const& unit : list) {
            out.push_back(uint8_t(unit.size() >> 8));
            out.push_back(uint8_t(unit.size()));
            out.insert(out.end(), unit.begin(), unit.end());
        }
    };
    // The top three bits are reserved ones, leaving five for the count, so 31 sets at most.
    out.push_back(uint8_t(0xe0 | c.sps.size()));
    writeList(c.sps);
    out.push_back(uint8_t(c.pps.size()));
    writeList(c.pps);
    out.insert(out.end(), c.tail.begin(), c.tail.end());
    return out;
}

// A unit runs from one start code to the next, the last one to the end of the data; bytes before
// the first start code are ignored.
std::vector<Bytes> annexBUnits(uint8_t const* data, size_t size) {
    std::vector<Bytes> units;
    size_t start = SIZE_MAX;
    for (size_t i = 0; i + 2 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        if (start != SIZE_MAX) {
            size_t end = i;
            while (end > start && data[end - 1] == 0) --end;  // a 4-byte start code's zero
            units.emplace_back(data + start, data + end);
        }
        start = i + 3;
        i += 2;
    }
    if (start != SIZE_MAX && start < size) units.emplace_back(data + start, data + size);
    return units;
}

bool toLengthPrefixed(std::vector<Bytes> const& units, int lengthSize, Bytes* out) {
    out->clear();
    for (Bytes const& unit : units) {
        // With two length bytes, a size of 300 is written as 1, 44 and a unit of 65536 bytes is
        // refused.
        if (lengthSize < 4 && unit.size() >> (8 * lengthSize)) return false;
        for (int i = lengthSize - 1; i >= 0; --i) out->push_back(uint8_t(unit.size() >> (8 * i)));
        out->insert(out->end(), unit.begin(), unit.end());
    }
    return true;
}

int parameterSetId(Bytes const& unit) {
    if (unit.empty()) return -1;
    BitReader bits(unit);
    if ((unit[0] & 0x1f) == 7) bits.skip(24);  // profile, constraints, level
    return bits.ue();
}

bool holdsIdr(uint8_t const* data, size_t size, int lengthSize) {
    size_t at = 0;
    // At least one byte must follow the length, as the unit's header is read below. A zero or
    // overlong length ends the search with false.
    while (at + size_t(lengthSize) < size) {
        size_t n = 0;
        for (int i = 0; i < lengthSize; ++i) n = n << 8 | data[at + size_t(i)];
        at += size_t(lengthSize);
        if (n == 0 || at + n > size) return false;
        if ((data[at] & 0x1f) == 5) return true;
        at += n;
    }
    return false;
}

}  // namespace orxa::encode
