/*
 * Finds the ddhost executable beside the running program through /proc/self/exe, runs it with its
 * output discarded and waits for its exit code, and names a per-process registry file. registry()
 * fixes that name on its first call and arranges for the file and its ".lock" companion to be
 * removed when the process exits.
 */
#include "bench/Ddhost.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

namespace {

// A function-local static, so the atexit handler reads the same string; it stays empty until
// registry() first runs.
std::string& registryFile() {
    static std::string file;
    return file;
}

}  // namespace

fs::path ddhostPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Gives an empty path when the link can't be read.
    return ec ? fs::path() : self.parent_path() / "ddhost";
}

int runDdhost(const std::vector<std::string>& args) {
    std::vector<std::string> all{ddhostPath().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers stay valid because `all` is not changed after this loop.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    // A child ended by a signal, or a failed wait, also gives -1, the same as a spawn that failed.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

const std::string& registry() {
    std::string& file = registryFile();
    if (file.empty()) {
        // The process id in the name keeps benchmark processes running side by side from sharing
        // one registry.
        file = (fs::temp_directory_path() / ("qbx-bench-registry-" + std::to_string(getpid()) + ".txt")).string();
        // Registered only once, on the first call, because the name is empty only then.
        std::atexit([] {
            std::error_code ec;
            fs::remove(registryFile(), ec);
            fs::remove(registryFile() + ".lock", ec);
        });
    }
    return file;
}

}  // namespace bench
