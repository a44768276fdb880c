/*
 * Feeds complete input lines to the host's commands from the event loop. The notifier wakes
 * readAvailable, which collects bytes in pending_, cuts them at line feeds and prints what run
 * returns for each line.
 */
#include "command_console.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>

#include "mh/interface.h"

namespace panelhub {

CommandConsole::CommandConsole(mh::Commands* commands, int fd, QObject* parent)
    : QObject(parent),
      commands_(commands),
      fd_(fd),
      notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, &CommandConsole::readAvailable);
}

QByteArray CommandConsole::run(mh::Commands* commands, const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    const int blank = trimmed.indexOf(' ');
    const QByteArray name = blank < 0 ? trimmed : trimmed.left(blank);
    if (name.isEmpty() || !commands->has(name.constData())) return "mh! unknown " + name;

    // Only the first blank splits, so the argument keeps later ones: "open a b" passes "a b".
    mh::Value argument;
    if (blank >= 0) argument.fast_set(trimmed.mid(blank + 1).constData());
    QByteArray reply = "mh>";
    const char* separator = " ";
    for (const mh::Value& v : commands->invoke(name.constData(), argument)) {
        reply += separator;
        reply += QByteArray::fromStdString(v.toText());
        separator = "\t";
    }
    return reply;
}

void CommandConsole::readAvailable() {
    char buffer[4096];
    // One read per wake-up, so a blocking descriptor does not stall the GUI; the notifier fires
    // again while data remains.
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        // Left enabled, the notifier would keep firing at end of input.
        notifier_->setEnabled(false);  // end of input: nothing more to run
        return;
    }
    pending_.append(buffer, static_cast<int>(n));
    int end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        // Taken out before it runs, so a command that re-enters the event loop cannot run it
        // twice.
        pending_.remove(0, end + 1);
        if (line.trimmed().isEmpty()) continue;
        const QByteArray reply = run(commands_, line) + '\n';
        std::fwrite(reply.constData(), 1, static_cast<size_t>(reply.size()), stdout);
        // A reader behind a pipe would otherwise wait on buffered output.
        std::fflush(stdout);
    }
}

}  // namespace panelhub
