/*
 * Examines the command line in two separate passes: one over the raw argv for the first option the
 * program does not know, one over Qt's argument list for the file names. Both take "--" as the end
 * of options, so a file name may begin with a dash after it.
 */
#include "command_line.h"

#include <cstring>

namespace orx {
namespace {

constexpr char kEndOfOptions[] = "--";

// Compares only as many characters as the prefix has, so "--INSTALL-now" matches "--install".
bool startsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

bool isOwnOption(const char* arg) {
    for (const char* known : {"--help", "-h", "--version"})
        if (std::strcmp(arg, known) == 0) return true;
    // The installer's commands and what merely resembles them start normally.
    return startsWithNoCase(arg, "--install") || startsWithNoCase(arg, "--uninstall");
}

}  // namespace

std::optional<std::string> unknownOption(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, kEndOfOptions) == 0) break;
        // "-" alone is a file name by custom (standard input elsewhere).
        if (arg[0] != '-' || arg[1] == '\0' || isOwnOption(arg)) continue;
        return std::string(arg);
    }
    return std::nullopt;
}

FileArguments fileArguments(const QStringList& arguments) {
    QStringList files = arguments.mid(1);
    // Only a leading "--" is dropped: from "--", "-a.mp4", "b.mp4" the first file is "-a.mp4" and
    // the further one "b.mp4".
    if (!files.isEmpty() && files.front() == QLatin1String(kEndOfOptions)) files.removeFirst();
    FileArguments out;
    if (files.isEmpty()) return out;
    out.first = files.takeFirst();
    out.further = files;
    return out;
}

}  // namespace orx
