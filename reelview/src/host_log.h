#pragma once
// Log lines at fixed sites: readers of the log match on the source name and
// line, so these do not follow the file they are written in. Needs the
// file's MH_DECLARE_SLOT().
#define RV_LOG_SITE(level, source, line, msg, ...)                                  \
    do {                                                                            \
        if (mh_iface && mh_iface->logger)                                           \
            mh_iface->logger->log((level), "mh", (source), (line), "\"" msg "\"\n", \
                                  ##__VA_ARGS__);                                   \
    } while (0)
