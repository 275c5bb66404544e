#pragma once
// Runs the real ddhost binary as a separate process, as a user would.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell_support.h"

namespace ddhost_support {

struct HostRun {
    int exitCode = -1;  // -1: ended by a signal
    std::string out, err;

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
};

// The environment of a ddhost run: QBX_REGISTRY, a fresh HOME, and the sanitizer settings of
// sanitizer builds.
inline std::vector<std::string> ddhostEnvironment(const std::filesystem::path& registry,
                                                  const std::filesystem::path& home) {
    std::vector<std::string> env = {"QBX_REGISTRY=" + registry.string(), "HOME=" + home.string()};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* v = ::getenv(name)) env.push_back(std::string(name) + "=" + v);
    return env;
}

// Runs ddhost with `args` and QBX_REGISTRY set to `registry`, in a fresh HOME; waits for it.
inline HostRun ddhost(const std::vector<std::string>& args, const std::filesystem::path& registry) {
    shell_support::TempDir io;
    const std::string outFile = (io / "out").string(), errFile = (io / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argStrings = {QBX_DDHOST_PATH};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = ddhostEnvironment(registry, io.path());
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    HostRun run;
    if (posix_spawn(&pid, QBX_DDHOST_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        run.err = "cannot start ddhost";
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = shell_support::readText(outFile);
    run.err = shell_support::readText(errFile);
    return run;
}

// One "ddhost: ..." line on stderr, nothing more.
inline bool oneLine(const std::string& text) {
    return text.starts_with("ddhost: ") && text.size() > 9 && text.find('\n') == text.size() - 1;
}

// A test suite whose ddhost runs share one registry, in a folder of the suite's own, where the
// component is registered before the first test.
template <class Suite>
class RegisteredHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new shell_support::TempDir;
        HostRun reg = ddhost({"register", QBX_COMPONENT_PATH}, registry());
        ASSERT_EQ(reg.exitCode, 0) << reg.err;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::filesystem::path registry() { return *dir / "registry.txt"; }
    static HostRun run(const std::vector<std::string>& args) { return ddhost(args, registry()); }

    static inline shell_support::TempDir* dir = nullptr;
};

}  // namespace ddhost_support
