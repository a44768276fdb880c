// ALSA prints its own explanation of every failure to standard error
// ("ALSA lib pcm.c:...: Unknown PCM default", a dozen lines on a machine
// without a sound card). winport reports each failure as a WinMM result code,
// as WinMM does, and its callers log those; the library's lines would only
// reach the terminal of a program that keeps its terminal quiet. Installed
// when winport is loaded, before its first ALSA call.

#include <alsa/asoundlib.h>

namespace winport {

namespace {

void dropAlsaLine(const char*, int, const char*, int, const char*, ...) {}

[[maybe_unused]] const int installed = [] {
    snd_lib_error_set_handler(&dropAlsaLine);
    return 1;
}();

}  // namespace

}  // namespace winport
