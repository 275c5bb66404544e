/*
 * Provides terminal prompts that write a question to stderr and read one line from stdin, and a
 * scope object that catches SIGINT and SIGTERM while it lives. The signal handler stores the first
 * signal number in an atomic and writes one byte into a non-blocking pipe. wait polls that pipe
 * alongside stdin, so it wakes on a typed line, a signal or a deadline, whichever comes first. The
 * constructor saves the previous handlers and the destructor restores them and closes the pipe.
 * The signal number and pipe are file-level, so a second live instance would replace the first
 * one's pipe.
 */
#include "tools/ddhost/Prompt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iostream>

namespace ddhost {

namespace {

std::atomic<int> caughtSignal{0};
int wakeFds[2] = {-1, -1};
struct sigaction previousInt {}, previousTerm {};

void note(int signal) {
    int expected = 0;
    // The compare-exchange succeeds only while the value is 0, so a SIGTERM after a SIGINT leaves
    // SIGINT recorded.
    caughtSignal.compare_exchange_strong(expected, signal);
    char byte = 1;
    // The byte only wakes poll in wait. A failed write, for example on a full non-blocking pipe,
    // is ignored rather than blocking the handler.
    [[maybe_unused]] ssize_t n = ::write(wakeFds[1], &byte, 1);
}

}  // namespace

bool onTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::string answerOnTerminal(const std::string& question) {
    std::cerr << question << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return answer;
}

bool confirmedOnTerminal(const std::string& question) {
    const std::string answer = answerOnTerminal(question + " [y/N] ");
    // Only an exact "y", "Y" or "yes" confirms. An empty line or end of input gives "" and so
    // means no.
    return answer == "y" || answer == "Y" || answer == "yes";
}

CaughtSignals::CaughtSignals() {
    caughtSignal = 0;
    // When the pipe cannot be made, both ends are -1. poll then skips the wake entry, and a signal
    // is seen only through EINTR or at the deadline.
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) wakeFds[0] = wakeFds[1] = -1;
    struct sigaction on {};
    on.sa_handler = note;
    sigemptyset(&on.sa_mask);
    ::sigaction(SIGINT, &on, &previousInt);
    ::sigaction(SIGTERM, &on, &previousTerm);
}

CaughtSignals::~CaughtSignals() {
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    for (int& fd : wakeFds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

int CaughtSignals::caught() const { return caughtSignal; }

CaughtSignals::Woken CaughtSignals::wait(std::chrono::milliseconds time, bool readLine, std::string& line) {
    const auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
        if (caught() != 0) return Woken::Signal;
        // The time left is recomputed on each pass, so a retry after EINTR does not restart the
        // full wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Woken::Time;
        pollfd fds[2] = {{wakeFds[0], POLLIN, 0}, {readLine ? STDIN_FILENO : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        // Any poll error other than EINTR ends the wait as if time had passed.
        if (ready < 0 && errno != EINTR) return Woken::Time;
        // POLLHUP is accepted so that a closed stdin reaches getline, which fails and yields
        // EndOfInput.
        if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            if (!std::getline(std::cin, line)) return Woken::EndOfInput;
            return Woken::Line;
        }
    }
}

}  // namespace ddhost
