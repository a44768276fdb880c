/*
 * Reads the processor's CPUID values and the serial of drive C and turns them into fixed-width
 * uppercase hexadecimal text. Both public functions go through readGuarded, so a failed or
 * throwing read ends as empty text, but only the processor text is kept between calls.
 */
#include <cstdio>
#include <string>

#include "kept_text.h"
#include "orx/sysinfoex.h"
#include "winport/api.h"

#if __has_include(<cpuid.h>)
#include <cpuid.h>
#define ORX_HAVE_CPUID 1
#endif

namespace orx {
namespace {

std::string readProcessorId() {
#ifdef ORX_HAVE_CPUID
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return {};
    // Twice eight digits and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%08X%08X", edx, eax);
    return text;
#else
    return {};
#endif
}

std::string readVolumeSerial() {
    wchar_t volumeName[260] = {};
    wchar_t fileSystemName[260] = {};
    DWORD serial = 0;
    DWORD maxComponentLength = 0;
    DWORD fileSystemFlags = 0;
    if (!GetVolumeInformationW(L"C:\\", volumeName, 260, &serial, &maxComponentLength,
                               &fileSystemFlags, fileSystemName, 260))
        return {};
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(serial));
    return text;
}

}  // namespace

std::string processorId() {
    static KeptText kept(&readProcessorId);
    // Guarded again although get() guards the read itself, because locking the mutex or copying
    // the text can also throw.
    return readGuarded([] { return kept.get(); });
}

std::string volumeSerial() { return readGuarded(&readVolumeSerial); }

}  // namespace orx
