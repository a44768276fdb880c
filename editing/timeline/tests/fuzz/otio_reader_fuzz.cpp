// libFuzzer target: any bytes given to the .otio reader end in a project or
// a failure with a message, and a project read writes and reads again.
#include <cstddef>
#include <cstdint>

#include "orxt/otio_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<int>(size));
    auto project = orxt::readOtio(json);
    if (!project) {
        if (project.message().isEmpty()) __builtin_trap();
        return 0;
    }
    const QByteArray written = orxt::writeOtio(project.value());
    auto again = orxt::readOtio(written);
    if (!again || orxt::writeOtio(again.value()) != written) __builtin_trap();
    return 0;
}
