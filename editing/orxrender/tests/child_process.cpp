/*
 * Starts the program with its output and error on two pipes and gathers both in one poll loop, so
 * that neither pipe can fill up and stall the child while the other is read. Complete output lines
 * are offered to `signalWhen` as they arrive. The child is reaped after the loop, whether its
 * pipes closed or the deadline passed.
 */
#include "child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace orxrender_test {

Outcome runOrxrender(const std::vector<std::string>& args,
                     const std::function<bool(const std::string&)>& signalWhen, int sig,
                     int deadlineMs) {
    Outcome result;
    const char* binDir = std::getenv("ORX_BIN_DIR");
    std::string program = std::string(binDir ? binDir : "bin") + "/orxrender";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        execv(argv[0], argv.data());
        // Reached only when execv fails; the parent then sees exit code 127.
        _exit(127);
    }
    // Without closing its own write ends the parent would never read an end of file.
    close(out[1]);
    close(err[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    bool signalled = false;
    // Where the first line not yet offered begins; an unfinished line waits for its newline.
    size_t scanned = 0;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted poll goes back to the deadline check.
        if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips negative descriptors.
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buf, n);
        }
        size_t end;
        while (!signalled && signalWhen &&
               (end = result.out.find('\n', scanned)) != std::string::npos) {
            if (signalWhen(result.out.substr(scanned, end - scanned))) {
                kill(pid, sig);
                signalled = true;
            }
            scanned = end + 1;
        }
    }
    // Still open only after a timeout.
    for (pollfd& f : fds) {
        if (f.fd >= 0) close(f.fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace orxrender_test
