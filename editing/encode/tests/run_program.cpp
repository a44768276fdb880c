/*
 * Starts a child with its standard output on a pipe, reads that pipe to its end while testing
 * complete lines against the kill condition, then reaps the child and turns its wait status into
 * an exit code or a signal. A failed pipe or fork returns the result's defaults.
 */
#include "run_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace encode_test {

ProgramResult runProgram(std::vector<std::string> const& argv, std::function<void()> const& inChild,
                         std::function<bool(std::string const&)> const& killWhen) {
    ProgramResult result;
    std::vector<char*> args;
    for (std::string const& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return result;
    pid_t const pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (inChild) inChild();
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent's own write end has to go, or read would never report end of file once the child
    // has exited.
    close(out[1]);
    char buffer[4096];
    ssize_t n;
    size_t lineStart = 0;
    bool killed = false;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, size_t(n));
        // lineStart carries an unfinished line over to the next read: after "fra" and then "me
        // 3\n", killWhen gets "frame 3".
        for (size_t end;
             !killed && (end = result.output.find('\n', lineStart)) != std::string::npos;
             lineStart = end + 1) {
            if (killWhen && killWhen(result.output.substr(lineStart, end - lineStart))) {
                kill(pid, SIGKILL);
                killed = true;
            }
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace encode_test
