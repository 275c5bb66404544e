// Commissioning from the command line against ddsim, run as processes: the loop test (the
// device's output follows; fixed-current mode left at the end, on SIGTERM, on Abort at a terminal
// and once a lost device answers again), the master reset, a new polling address, burst set-up
// checked with listen, and the as-found/as-left record with the session's changes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "ddhost_support.h"
#include "ddsim_support.h"
#include "shell_support.h"

namespace {

using ddhost_support::HostRun;
using ddsim_support::Simulator;
using ::testing::Contains;
using ::testing::HasSubstr;

// ddhost in the background: stdin from `input` (a terminal's path, or /dev/null), stdout and
// stderr into files; the registry of the suite.
class Background {
public:
    Background(const std::filesystem::path& registry, const std::vector<std::string>& args,
               const std::string& input = "/dev/null") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The file actions run in the child only: fd 0 becomes input, and fds 1 and 2 become
        // fresh, truncated files in this object's own temporary directory.
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (io_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (io_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> argStrings = {QBX_DDHOST_PATH};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the buffers of argStrings, and envp into those of envStrings. Both
        // vectors stay alive until posix_spawn has returned.
        for (auto& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The environment is built from the suite's registry and the I/O directory. The parent's
        // environment is not passed on.
        std::vector<std::string> envStrings = ddhost_support::ddhostEnvironment(registry, io_.path());
        std::vector<char*> envp;
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        // A failed spawn leaves pid_ at -1, so the destructor and signal() send nothing.
        if (posix_spawn(&pid_, QBX_DDHOST_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background() {
        // A process still running when the test ends is killed with SIGKILL and then reaped.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }

    // Each call reads the whole file anew, so it sees everything written so far.
    std::string out() const { return shell_support::readText(io_ / "out"); }
    std::string err() const { return shell_support::readText(io_ / "err"); }

    // Whether stdout (or stderr) holds `text` within 30 s, while the process runs.
    bool shows(const std::string& text, bool onStderr = false) {
        // 3000 polls of 10 ms each make the 30 s limit.
        for (int i = 0; i < 3000; ++i) {
            if ((onStderr ? err() : out()).find(text) != std::string::npos) return true;
            // A non-blocking reap. The status is kept in status_, so that a later wait() still
            // returns the exit code.
            if (pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = 0;  // ended: wait() gives its status
            // Once the process has ended, the file is read one last time, since output may have
            // arrived after the previous check.
            if (pid_ <= 0) return (onStderr ? err() : out()).find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void signal(int signal) {
        if (pid_ > 0) ::kill(pid_, signal);
    }
    // The exit code once it ended; -1 when a signal ended it.
    int wait() {
        // Blocks until the process ends, unless it has already been reaped. Setting pid_ to 0
        // makes further calls return the same cached status.
        if (pid_ > 0) ::waitpid(pid_, &status_, 0);
        pid_ = 0;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    // Every Background has its own directory, so two instances never share their out and err
    // files.
    shell_support::TempDir io_;
    // -1 means nothing was spawned, 0 means the process ended and was reaped, and a positive value
    // is the running child.
    pid_t pid_ = -1;  // 0 once it ended and was reaped
    int status_ = 0;
};

class Commissioning : public ddhost_support::RegisteredHost<Commissioning> {
protected:
    static std::vector<std::string> on(const Simulator& sim, std::vector<std::string> args) {
        // The device option is put before the command's own arguments.
        args.insert(args.begin(), {"--device", sim.url()});
        return args;
    }
    // Runs ddhost to completion against the simulator, the same way run() does for the offline
    // tests.
    static HostRun device(const Simulator& sim, std::vector<std::string> args) { return run(on(sim, args)); }

    // The loop current that `read output_current` shows, in mA; -1 when it shows none.
    static double loopCurrent(const Simulator& sim, std::vector<std::string> global = {}) {
        // Global options such as --address come first, then the read command itself.
        global.push_back("read");
        global.push_back("output_current");
        const HostRun r = device(sim, global);
        std::smatch m;
        // The first number after "[output_current] = " is taken. An output without one gives -1.
        // The regex is static, so it is compiled only once.
        static const std::regex value("\\[output_current\\] = ([0-9.]+)");
        return std::regex_search(r.out, m, value) ? std::stod(m[1]) : -1;
    }
};

TEST_F(Commissioning, ALoopTestStepsThroughItsCurrentsAndTheOutputFollows) {
    Simulator sim;
    // The simulator starts at 12 mA. This is also the value every test expects back once
    // fixed-current mode is left.
    ASSERT_EQ(loopCurrent(sim), 12);  // the factory level, 50 %
    // Two steps, 4 then 20 mA, confirmed in advance with --yes, each held for --hold 3.
    Background test(registry(), on(sim, {"loop-test", "4", "20", "--yes", "--hold", "3"}));
    ASSERT_TRUE(test.shows("step 1 of 2: 4 mA: the device confirms 4 mA; device status: loop current fixed\n")) << test.err();
    // A second ddhost process reads the current while the background test holds its step.
    EXPECT_EQ(loopCurrent(sim), 4);
    ASSERT_TRUE(test.shows("step 2 of 2: 20 mA: the device confirms 20 mA; device status: loop current fixed\n"));
    EXPECT_EQ(loopCurrent(sim), 20);
    EXPECT_EQ(test.wait(), 0) << test.err();
    EXPECT_THAT(test.out(), HasSubstr("fixed-current mode left; the loop current follows the process again\n"));
    // The warning to put the loop in manual goes to stderr, not stdout.
    EXPECT_THAT(test.err(), HasSubstr("put the control loop in manual first"));
    EXPECT_EQ(loopCurrent(sim), 12);

    // Without --yes, and with stdin not a terminal, the loop test refuses with exit code 2.
    HostRun unconfirmed = device(sim, {"loop-test"});
    EXPECT_EQ(unconfirmed.exitCode, 2);
    EXPECT_THAT(unconfirmed.err, HasSubstr("not on a terminal: confirm with --yes"));
    // A --hold value that is not a number is a usage error, exit code 2.
    EXPECT_EQ(device(sim, {"loop-test", "--hold", "x", "--yes"}).exitCode, 2);
}

TEST_F(Commissioning, SigtermEndsTheLoopTestOutOfFixedCurrentMode) {
    Simulator sim;
    // A long hold, so that SIGTERM arrives while the step is still fixed.
    Background test(registry(), on(sim, {"loop-test", "20", "--yes", "--hold", "60"}));
    ASSERT_TRUE(test.shows("step 1 of 1: 20 mA")) << test.err();
    test.signal(SIGTERM);
    // The expected code is 128 + 15 = 143 as a normal exit. wait() returns -1 for a process that a
    // signal ended, so ddhost must catch SIGTERM, leave fixed-current mode and then exit by
    // itself.
    EXPECT_EQ(test.wait(), 128 + SIGTERM) << test.err();
    EXPECT_THAT(test.out(), HasSubstr("fixed-current mode left"));
    EXPECT_EQ(loopCurrent(sim), 12);
}

// On a terminal: the confirmation, a current typed in as the next step, then Abort.
TEST_F(Commissioning, OnATerminalACurrentTypedInIsTheNextStepAndAbortLeavesFixedCurrentMode) {
    Simulator sim;
    // A pseudo-terminal. O_NOCTTY keeps it from becoming the test's controlling terminal, and
    // grantpt and unlockpt must succeed before the slave path from ptsname can be opened.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    // Bytes written to the master arrive as typed input on the child's stdin.
    auto type = [&](const std::string& text) { ASSERT_EQ(::write(terminal, text.data(), text.size()), ssize_t(text.size())); };
    {
        // The Background lives in an inner block, so it is reaped, or killed, before the master is
        // closed.
        Background test(registry(), on(sim, {"loop-test", "--hold", "1"}), ::ptsname(terminal));
        // The confirmation prompt is written to stderr.
        ASSERT_TRUE(test.shows("Fix the loop current now? [y/N]", true)) << test.err();
        type("y\n");
        ASSERT_TRUE(test.shows("step 1 of 3: 4 mA")) << test.err();
        // Typing 16 inserts a step: the plan grows from 3 steps to 4, and 16 mA becomes step 2.
        type("16\n");
        ASSERT_TRUE(test.shows("step 2 of 4: 16 mA: the device confirms 16 mA")) << test.err();
        EXPECT_EQ(loopCurrent(sim), 16);
        // Typing "a" aborts, which gives exit code 1, and fixed-current mode is still left.
        type("a\n");
        EXPECT_EQ(test.wait(), 1);
        EXPECT_THAT(test.err(), HasSubstr("loop test ended before its last step: aborted"));
        EXPECT_THAT(test.out(), HasSubstr("fixed-current mode left"));
    }
    ::close(terminal);
    EXPECT_EQ(loopCurrent(sim), 12);
}

// The device goes off the line during a step: leaving is tried again until a device answers at
// its address. (That the device itself leaves fixed-current mode then is the session layer's test.)
TEST_F(Commissioning, LeavingFixedCurrentModeIsTriedAgainUntilTheDeviceAnswers) {
    // Held through a unique_ptr, so the simulator can be destroyed in the middle of the test. Its
    // port is saved so that a new one can start on the same port.
    auto sim = std::make_unique<Simulator>();
    const std::string port = std::to_string(sim->port());
    // --timeout 300 is a global option, so it is placed before the loop-test command.
    Background test(registry(), on(*sim, {"--timeout", "300", "loop-test", "20", "--yes", "--hold", "1"}));
    ASSERT_TRUE(test.shows("step 1 of 1: 20 mA")) << test.err();
    // Destroying the simulator takes the device off the line while the step is held.
    sim.reset();
    ASSERT_TRUE(test.shows("no answer while leaving fixed-current mode", true)) << test.err();
    // A new simulator on the same port answers the retries, so the run ends with code 0.
    Simulator back({"--port", port});
    EXPECT_EQ(test.wait(), 0) << test.err();
    EXPECT_THAT(test.out(), HasSubstr("fixed-current mode left"));
}

TEST_F(Commissioning, AMasterResetWaitsForTheDeviceAndUploadsAgain) {
    // The simulated device takes 700 before it answers again after the reset, so the reported wait
    // must be at least 700 ms.
    Simulator sim({"--restart-time", "700"});
    HostRun reset = device(sim, {"master-reset", "--yes"});
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(reset.out, m, std::regex("answered again after ([0-9]+) ms with the same identity, "
                                                           "and was uploaded again \\(([0-9]+) reads\\)")))
        << reset.out;
    EXPECT_GE(std::stoi(m[1]), 700);
    EXPECT_GT(std::stoi(m[2]), 40);  // every read command and matrix position
    // A simulator that answers command 42 with code 16 makes the reset refused, which gives exit
    // code 7. The temporary simulator lives until the end of the full expression.
    HostRun refused = device(Simulator({"--code", "42=16"}), {"master-reset", "--yes"});
    EXPECT_EQ(refused.exitCode, 7) << refused.err;
    // Without --yes the reset is a usage error, exit code 2.
    EXPECT_EQ(device(sim, {"master-reset"}).exitCode, 2);
}

TEST_F(Commissioning, AfterANewPollingAddressTheDeviceIsFoundThereWithItsCurrentAt4mA) {
    Simulator sim;
    HostRun moved = device(sim, {"write", "polling_address", "2"});
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_THAT(moved.err, HasSubstr("the device answers at polling address 2 now; at an address other than 0 its loop "
                                     "current stays fixed at 4 mA"));
    EXPECT_THAT(moved.err, HasSubstr("give --address 2 to later commands"));
    // After the move nothing answers at address 0 any more, so a plain read fails with exit code
    // 6.
    EXPECT_EQ(device(sim, {"read", "tag"}).exitCode, 6);
    EXPECT_EQ(loopCurrent(sim, {"--address", "2"}), 4);
    EXPECT_THAT(device(sim, {"scan"}).out, HasSubstr("2"));
    // A loop test at a non-zero address is refused with exit code 7 and the multidrop explanation.
    HostRun multidrop = device(sim, {"--address", "2", "loop-test", "12", "--yes", "--hold", "0"});
    EXPECT_EQ(multidrop.exitCode, 7);
    EXPECT_THAT(multidrop.err, HasSubstr("In multidrop mode"));
    // Moving back to address 0 makes the loop current follow the process again, at 12 mA.
    ASSERT_EQ(device(sim, {"--address", "2", "write", "polling_address", "0"}).exitCode, 0);
    EXPECT_EQ(loopCurrent(sim), 12);
}

TEST_F(Commissioning, BurstSetUpThenListenDecodesThePublishedFrames) {
    Simulator sim({"--burst-period", "100"});
    // The writes run in this order: preambles, then the burst command, then burst mode itself,
    // which is switched on last.
    for (auto [name, value] : {std::pair{"response_preambles", "7"}, {"burst_command_number", "2"}, {"burst_mode_select", "1"}}) {
        HostRun w = device(sim, {"write", name, value});
        EXPECT_EQ(w.exitCode, 0) << name << ": " << w.err;
    }
    // listen stops after 2 frames or 10 seconds.
    HostRun listen = device(sim, {"listen", "--frames", "2", "--seconds", "10"});
    ASSERT_EQ(listen.exitCode, 0) << listen.err;
    const std::string heading =
        "burst frame from manufacturer 0x11, device type 0x0C, device id 0x01E240: command 2 "
        "read_pv_current_and_percent_range: response code 0";
    const auto lines = listen.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines[0], ::testing::StartsWith(heading));
    // 12 mA on a 4 to 20 mA range is (12 - 4) / 16 = 50 %, the value the burst frames carry.
    EXPECT_THAT(lines, Contains(::testing::HasSubstr("[percent_range] = 50")));
}

TEST_F(Commissioning, TheAsFoundAsLeftRecordListsTheSessionsChangesWithTheirOutcomes) {
    // Command 19 is answered with response code 7, so the final assembly number cannot be written.
    Simulator sim({"--code", "19=7"});  // the final assembly number is write protected
    shell_support::TempDir files;
    // The as-found snapshot is saved before any change is made in this session.
    ASSERT_EQ(device(sim, {"save", (files / "found.json").string()}).exitCode, 0);
    ASSERT_EQ(device(sim, {"write", "level_damping", "3"}).exitCode, 0);
    // The refused write exits with code 7, and it is still listed in the record.
    EXPECT_EQ(device(sim, {"write", "final_assembly_number", "77"}).exitCode, 7);
    // A loop test with --hold 0 adds two rows, one for fixing the current and one for leaving it.
    ASSERT_EQ(device(sim, {"loop-test", "12", "--yes", "--hold", "0"}).exitCode, 0);

    HostRun html = device(sim, {"report", "--as-found", (files / "found.json").string(), "--html",
                                (files / "record.html").string()});
    ASSERT_EQ(html.exitCode, 0) << html.err;
    const std::string page = shell_support::readText(files / "record.html");
    EXPECT_THAT(page, HasSubstr("<h1>As-found / as-left record</h1>"));
    // Each change with its label, before, after and outcome; the refused one with the value asked for.
    EXPECT_THAT(page, HasSubstr("<td>OUTPUT DAMPING</td><td>5 s</td><td>3 s</td><td>written"));
    EXPECT_THAT(page, HasSubstr("<td>Final asmbly num</td><td>100200</td><td>77</td><td>refused"));
    EXPECT_THAT(page, HasSubstr("<td>loop test</td><td></td><td>12 mA</td><td>fixed"));
    EXPECT_THAT(page, HasSubstr("<td>loop test</td><td></td><td>process current</td><td>left"));
    // Found beside left, the changed value marked; the refused write changed nothing.
    EXPECT_THAT(page, HasSubstr("<tr class=\"changed\"><td>OUTPUT DAMPING</td><td>5 s</td><td>3 s</td></tr>"));
    // The row for the refused number has no "changed" class, and its left value is still 100200.
    EXPECT_THAT(page, HasSubstr("<tr><td>Final asmbly num</td><td>100200</td><td>100200</td></tr>"));
    EXPECT_THAT(page, HasSubstr("Left by (name, signature)"));

    HostRun pdf = device(sim, {"report", "--as-found", (files / "found.json").string(), "--pdf",
                               (files / "record.pdf").string()});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
    // The path converts to std::string, and that string is the text file that pdftotext writes.
    const std::string text = files / "record.txt";
    // pdftotext must be on PATH. -layout keeps the words of a table row on one line.
    ASSERT_EQ(std::system(("pdftotext -layout " + (files / "record.pdf").string() + " " + text).c_str()), 0);
    const std::string printed = shell_support::readText(text);
    EXPECT_THAT(printed, HasSubstr("As-found / as-left record"));
    EXPECT_THAT(printed, HasSubstr("written"));
    EXPECT_THAT(printed, HasSubstr("refused"));

    // report with no --device, given the as-found file plus another file argument, is a usage
    // error with exit code 2.
    HostRun offline = run({"report", "--as-found", (files / "found.json").string(), (files / "found.json").string()});
    EXPECT_EQ(offline.exitCode, 2);
}

}  // namespace
