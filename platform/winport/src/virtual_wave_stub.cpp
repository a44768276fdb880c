// Placeholder for the virtual device until it lands.
#include <winport/virtual_wave.h>

namespace winport {
namespace virtual_wave {
void enable(bool) {}
bool enabled() { return false; }
void setSpeed(double) {}
void hold(bool) {}
void failNextOpen(UINT, MMRESULT) {}
void failWrite(unsigned, MMRESULT) {}
void disconnectAfter(unsigned) {}
std::vector<Block> blocks() { return {}; }
std::size_t blockCount() { return 0; }
std::vector<uint8_t> playedBytes() { return {}; }
unsigned openCount() { return 0; }
bool waitForBlocks(std::size_t, std::chrono::milliseconds) { return false; }
void reset() {}
}  // namespace virtual_wave
}  // namespace winport
