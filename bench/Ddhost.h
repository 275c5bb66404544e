#pragma once
// The ddhost executable for the benchmarks that spawn it: looked up next to this executable, with
// a registry of the benchmarks' own.
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

std::filesystem::path ddhostPath();

// Runs ddhost with `args`, its output to /dev/null; its exit code, or -1 when it did not run.
int runDdhost(const std::vector<std::string>& args);

// A registry file in the temporary folder, removed when the benchmarks end.
const std::string& registry();

}  // namespace bench
