/*
 * Forks the program, runs a function in the child and carries the bytes it returns back through a
 * pipe. The parent collects them until end of file or failure, kills a child whose output did not
 * complete, and reaps it. On false, the result may still hold the part that arrived.
 */
#include "platform/files/ChildProcess.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace files {
namespace {

bool writeAll(int fd, const QByteArray &bytes)
{
    // A pipe may take only part of the bytes, so each round continues at done; an interrupted
    // write counts as zero bytes and is repeated.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            return false;
        done += std::max<ssize_t>(n, 0);
    }
    return true;
}

[[noreturn]] void runChild(int output, const std::function<QByteArray()> &work)
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(nullptr); // what the sanitizer finds in the child is the child's failure
#endif
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0)
        ::dup2(null, STDERR_FILENO);
    const bool written = writeAll(output, work());
    _exit(written ? 0 : 1); // no exit handlers: they belong to the program
}

// Everything the child writes until it closes the pipe; false past the deadline.
bool readUntilClosed(int input, QByteArray &result, const QDeadlineTimer &deadline)
{
    char buffer[1 << 16];
    for (;;) {
        pollfd fd{input, POLLIN, 0};
        // With 2500 ms left, an idle child is waited for in slices of 1000, 1000 and about 500 ms.
        const int ready = ::poll(&fd, 1, int(std::min<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0) {
            if (deadline.hasExpired())
                return false;
            continue;
        }
        const ssize_t n = ::read(input, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        if (n > 0)
            result.append(buffer, qsizetype(n));
    }
}

} // namespace

bool runInChildProcess(const std::function<QByteArray()> &work, QByteArray &result, int timeoutMs)
{
    result.clear();
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        runChild(pipeEnds[1], work);
    }
    ::close(pipeEnds[1]);
    // End of file comes only when no write end is open, so the parent closes its own copy before
    // reading.
    const bool complete = child > 0 && readUntilClosed(pipeEnds[0], result, QDeadlineTimer(timeoutMs));
    ::close(pipeEnds[0]);
    if (child < 0)
        return false;
    if (!complete)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A crash also closes the pipe and looks like complete output; the exit status tells it apart.
    return complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace files
