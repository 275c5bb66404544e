// The full load as a whole process: `ddhost dump` (registry lookup, dlopen, the eight Init
// operations, every item computed, the JSON written to /dev/null), beside `ddhost --help` (the
// process alone) and `ddhost info` (the library loaded, its identity read). Each run is one
// spawned process. ddhost is looked up next to this executable.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/Ddhost.h"
#include "bench/Load.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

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
