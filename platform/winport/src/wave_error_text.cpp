// Texts for the waveform-audio result codes.
#include <winport/mmsystem.h>

#include <cstring>

namespace {

// Gives the fixed text for a result code, or null for a code without a case, so the caller can
// tell an unknown code from a known one. The texts are string literals, so the pointer stays valid
// and nobody frees it.
const char* textFor(MMRESULT code) {
    switch (code) {
        case MMSYSERR_NOERROR:
            return "The operation completed successfully.";
        case MMSYSERR_ERROR:
            return "An unspecified error occurred.";
        case MMSYSERR_BADDEVICEID:
            return "The device identifier is out of range.";
        case MMSYSERR_NOTENABLED:
            return "The driver failed to enable.";
        case MMSYSERR_ALLOCATED:
            return "The device is already in use by another application.";
        case MMSYSERR_INVALHANDLE:
            return "The device handle is not valid.";
        case MMSYSERR_NODRIVER:
            return "The audio device is not available or has been removed.";
        case MMSYSERR_NOMEM:
            return "Not enough memory to complete the operation.";
        case MMSYSERR_NOTSUPPORTED:
            return "The device does not support this function.";
        case MMSYSERR_BADERRNUM:
            return "The error number is not known.";
        case MMSYSERR_INVALFLAG:
            return "An invalid flag was passed.";
        case MMSYSERR_INVALPARAM:
            return "An invalid parameter was passed.";
        case MMSYSERR_HANDLEBUSY:
            return "The handle is in use by another thread.";
        case WAVERR_BADFORMAT:
            return "The device does not support the requested wave format.";
        case WAVERR_STILLPLAYING:
            return "Blocks are still queued on the device.";
        case WAVERR_UNPREPARED:
            return "The block header has not been prepared.";
        case WAVERR_SYNC:
            return "The device is synchronous only.";
        default:
            return nullptr;
    }
}

}  // namespace

MMRESULT waveOutGetErrorTextA(MMRESULT mmrError, LPSTR pszText, UINT cchText) {
    // A zero size has to be refused here: cchText - 1 below is unsigned and would wrap to a huge
    // length.
    if (pszText == nullptr || cchText == 0) return MMSYSERR_INVALPARAM;
    const char* text = textFor(mmrError);
    MMRESULT result = MMSYSERR_NOERROR;
    if (text == nullptr) {
        // An unknown code still fills the buffer, and only the result tells it apart. Passing
        // MMSYSERR_BADERRNUM itself yields the same text with MMSYSERR_NOERROR.
        text = textFor(MMSYSERR_BADERRNUM);
        result = MMSYSERR_BADERRNUM;
    }
    // Truncated to the buffer, always terminated.
    std::size_t n = std::strlen(text);
    // Equality counts as too long because the terminator needs a place. The 30 characters of "The
    // error number is not known." in a buffer of 10 give n = 9, which leaves "The error" and the
    // terminator.
    if (n >= cchText) n = cchText - 1;
    std::memcpy(pszText, text, n);
    pszText[n] = '\0';
    return result;
}
