#pragma once
// The parts of H.264's bitstream that a cut by packet has to touch: the avcC
// record (parameter sets and the NAL length size of MP4 and Matroska), the
// ids of the parameter sets, IDR pictures, and x264's Annex B output turned
// into length-prefixed NAL units.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orxa::encode {

using Bytes = std::vector<uint8_t>;

struct AvcConfig {
    uint8_t profile = 0, compatibility = 0, level = 0;
    int lengthSize = 4;  // bytes before each NAL unit in a packet
    std::vector<Bytes> sps, pps;
    Bytes tail;  // what follows the PPS list (the high profiles' chroma and depth)
};

// False when `data` is no avcC record (Annex B extradata, or damaged).
bool parseAvcConfig(uint8_t const* data, size_t size, AvcConfig* out);
Bytes writeAvcConfig(AvcConfig const& config);

// The NAL units of Annex B data (start codes removed).
std::vector<Bytes> annexBUnits(uint8_t const* data, size_t size);
// Length-prefixed NAL units of `lengthSize` bytes each; false when one is too long.
bool toLengthPrefixed(std::vector<Bytes> const& units, int lengthSize, Bytes* out);

// The id of a sequence (type 7) or picture (type 8) parameter set; -1 if unreadable.
int parameterSetId(Bytes const& unit);
// Whether a length-prefixed packet holds an IDR picture.
bool holdsIdr(uint8_t const* data, size_t size, int lengthSize);

}  // namespace orxa::encode
