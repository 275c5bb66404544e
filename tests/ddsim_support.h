#pragma once
// Child processes of the tests that talk to the simulated device: ddsim on a free loopback port,
// and the capture and decoding tools of the wire test.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shell_support.h"

namespace ddsim_support {

// A child process with stdout and stderr in files; stopped with SIGTERM and reaped at the end.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::filesystem::path& out, const std::filesystem::path& err) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> strings = argv;
        std::vector<char*> args;
        for (auto& a : strings) args.push_back(a.data());
        args.push_back(nullptr);
        int error = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    }
    ~Child() { stop(SIGKILL); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Sends `signal` and goes on: SIGSTOP and SIGCONT take the process off the line and back.
    void signal(int signal) {
        if (pid_ > 0) ::kill(pid_, signal);
    }
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
        status_ = status;
        pid_ = -1;
        return false;
    }
    // Sends `signal` and waits for the end; the exit code, or -1 when a signal ended it.
    int stop(int signal = SIGTERM) {
        if (pid_ > 0) {
            ::kill(pid_, signal);
            wait();
        }
        return exitCode();
    }
    int wait() {
        if (pid_ > 0) {
            ::waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        return exitCode();
    }

private:
    int exitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    pid_t pid_ = -1;
    int status_ = 0;
};

// The first complete line of `file`, once `child` has written it; nullopt when it ends first or
// nothing comes within 10 s.
inline std::optional<std::string> firstLine(const std::filesystem::path& file, Child& child) {
    for (int i = 0; i < 1000; ++i) {
        std::string text = shell_support::readText(file);
        if (std::size_t end = text.find('\n'); end != std::string::npos) return text.substr(0, end);
        if (!child.running()) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// ddsim on a free loopback port, with the options given.
class Simulator {
public:
    explicit Simulator(std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {QBX_DDSIM_PATH, "--port", "0"};
        argv.insert(argv.end(), options.begin(), options.end());
        child_.emplace(argv, dir_ / "out", dir_ / "err");
        std::optional<std::string> line = firstLine(dir_ / "out", *child_);
        const std::string prefix = "ddsim listening on 127.0.0.1:";
        if (!line || !line->starts_with(prefix)) {
            throw std::runtime_error("ddsim did not start: " + line.value_or("") + shell_support::readText(dir_ / "err"));
        }
        port_ = static_cast<std::uint16_t>(std::stoi(line->substr(prefix.size())));
    }

    std::uint16_t port() const { return port_; }
    void signal(int signal) { child_->signal(signal); }
    std::string url() const { return "hart-ip://127.0.0.1:" + std::to_string(port_); }
    // What ddsim wrote to stderr so far.
    std::string errors() const { return shell_support::readText(dir_ / "err"); }

private:
    shell_support::TempDir dir_;
    std::optional<Child> child_;
    std::uint16_t port_ = 0;
};

}  // namespace ddsim_support
