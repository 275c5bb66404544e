#pragma once
// What a command that asks and waits needs on the command line: a yes/no question on the
// terminal, SIGINT and SIGTERM caught so that the command can end its work safely, and a wait for
// a line typed, a signal or a time, whichever comes first.
#include <chrono>
#include <optional>
#include <string>

namespace ddhost {

// Whether stdin is a terminal.
bool onTerminal();

// Asks `question` on stderr and reads one line, the answer.
std::string answerOnTerminal(const std::string& question);

// Asks `question` on stderr and reads one line; true for "y" or "yes".
bool confirmedOnTerminal(const std::string& question);

// While it lives, SIGINT and SIGTERM do not end the process: they are noted, for the command to
// end its work and exit. Create it before any thread starts.
class CaughtSignals {
public:
    CaughtSignals();
    ~CaughtSignals();
    CaughtSignals(const CaughtSignals&) = delete;
    CaughtSignals& operator=(const CaughtSignals&) = delete;

    // The signal caught first; 0 for none.
    int caught() const;

    enum class Woken { Line, Signal, Time, EndOfInput };
    // Waits for a line on stdin (with `readLine`), a signal, or `time` to pass.
    Woken wait(std::chrono::milliseconds time, bool readLine, std::string& line);
};

}  // namespace ddhost
