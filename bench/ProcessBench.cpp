// The full load as a whole process: `ddhost dump` (registry lookup, dlopen, the eight Init
// operations, every item computed, the JSON written to /dev/null), beside `ddhost --help` (the
// process alone) and `ddhost info` (the library loaded, its identity read). Each run is one
// spawned process. ddhost is looked up next to this executable.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Load.h"

extern char** environ;

namespace bench {

namespace {

namespace fs = std::filesystem;

fs::path ddhostPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path() / "ddhost";
}

// Runs ddhost with `args`, its output to /dev/null; its exit code, or -1 when it did not run.
int runDdhost(const std::vector<std::string>& args) {
    std::vector<std::string> all{ddhostPath().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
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
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string& registryFile() {
    static std::string file;
    return file;
}

// A registry of its own in the temporary folder, removed when the benchmarks end.
const std::string& registry() {
    std::string& file = registryFile();
    if (file.empty()) {
        file = (fs::temp_directory_path() / ("qbx-bench-registry-" + std::to_string(getpid()) + ".txt")).string();
        std::atexit([] {
            std::error_code ec;
            fs::remove(registryFile(), ec);
            fs::remove(registryFile() + ".lock", ec);
        });
    }
    return file;
}

void spawnDdhost(benchmark::State& state, std::vector<std::string> args) {
    if (!fs::exists(ddhostPath())) {
        state.SkipWithError("ddhost is not built next to the benchmarks");
        return;
    }
    if (runDdhost({"--registry", registry(), "register"}) != 0) {
        state.SkipWithError("ddhost register failed");
        return;
    }
    args.insert(args.begin(), {"--registry", registry()});
    if (const int code = runDdhost(args); code != 0) {
        state.SkipWithError(("ddhost " + args[2] + " exits with " + std::to_string(code) +
                             (code == 2 ? " (this ddhost lacks the command)" : ""))
                                .c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(runDdhost(args));
}

}  // namespace

void registerProcessBenchmarks() {
    const auto add = [](const char* name, std::vector<std::string> args) {
        benchmark::RegisterBenchmark(name, spawnDdhost, args)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add("BM_Process/ddhost_help", {"--help"});
    add("BM_Process/ddhost_info", {"info"});
    add("BM_Process/ddhost_dump", {"dump"});
}

}  // namespace bench
