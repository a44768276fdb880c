/*
 * Raises the calling thread's nice value on Linux and does nothing on other platforms.
 */
#include "background_priority.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace trackdesk {

void yieldToInteractiveWork() {
#ifdef __linux__
    constexpr int kBackgroundNice = 10;
    // Passing the thread's own id leaves the other threads of the process at their priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kBackgroundNice);
#endif
}

}  // namespace trackdesk
