// The device side of winport/wave_in_faults.h.
#pragma once

#include <cstddef>

namespace winport {

// Lets `bytes` just captured through, cut to what is left before an
// injected disconnection; false when the device disappears after them.
bool admitCapturedBytes(std::size_t& bytes);

}  // namespace winport
