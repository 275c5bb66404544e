#pragma once
// The time of a record: ISO 8601 UTC with milliseconds ("2026-12-13T15:04:05.123Z").
#include <chrono>
#include <string>

namespace fleet {

std::string utcTime(std::chrono::system_clock::time_point when);
inline std::string utcNow() { return utcTime(std::chrono::system_clock::now()); }

}  // namespace fleet
