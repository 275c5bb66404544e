#pragma once
// The times the host writes: ISO 8601 UTC with milliseconds in files, records and JSON, local
// "HH:MM:SS" where a person reads it.
#include <chrono>
#include <string>

namespace session {

using Clock = std::chrono::system_clock;

// "2026-12-13T15:04:05.123Z".
std::string isoTime(Clock::time_point time);
// isoTime of now.
inline std::string utcNow() { return isoTime(Clock::now()); }
// Local "HH:MM:SS".
std::string clockTime(Clock::time_point time);

}  // namespace session
