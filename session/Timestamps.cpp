/*
 * isoTime truncates the time to milliseconds and splits it into whole seconds, for gmtime_r, and a
 * millisecond remainder. clockTime formats local whole seconds with strftime. Both use the
 * reentrant *_r calls. For example, 1.2345 s past the epoch gives "1970-01-01T00:00:01.234Z".
 */
#include "session/Timestamps.h"

#include <cstdio>
#include <ctime>

namespace session {

std::string isoTime(Clock::time_point time) {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    // Whole seconds only; the milliseconds are printed separately below.
    const std::time_t seconds = Clock::to_time_t(Clock::time_point(std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch)));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(sinceEpoch.count() % 1000));
    return text;
}

std::string clockTime(Clock::time_point time) {
    const std::time_t seconds = Clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace session
