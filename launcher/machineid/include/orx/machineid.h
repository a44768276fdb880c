#pragma once
// The machine id published at start: the volume serial and the processor
// signature, joined and passed through the host's one-way transform so that
// the raw hardware values never leave the machine.

#include <string>

#include "orx/sysinfoex.h"

namespace orx {

// The machine id. Ends the process (exit code 0) when neither hardware value
// can be read. Needs a running host.
std::string machineId();

// machineId's work on given hardware texts; machineId() is
// machineIdFrom(processorId(), volumeSerial()).
std::string machineIdFrom(const std::string& processor, const std::string& volume);

}  // namespace orx
