#pragma once
// The two hardware texts the machine id is formed from, read through the
// Windows API (winport on Linux). No module host, no Qt.

#include <string>

namespace orx {

// "%08X%08X" of EDX and EAX from CPUID leaf 1 (feature flags, signature);
// empty where the processor has no such leaf or the read fails. Kept for the
// process once read; read again while what is kept is empty.
std::string processorId();

// "%08X" of the serial of the volume holding the system; empty when
// unreadable. Read anew on each call.
std::string volumeSerial();

}  // namespace orx
