#pragma once
// The as-found/as-left record as a printable HTML page: the device, the configuration values it
// held on arrival beside those it holds when left, every change the host made in between (local
// time, who, variable, before, after, outcome), and fields for the engineer's signature and date.
// Times are shown in local time with the zone.
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/MemoryHost.h"
#include "session/AuditRecord.h"
#include "session/Dataset.h"

namespace ddhost::serve {

struct AsFoundAsLeft {
    session::Dataset found;  // saved on arrival
    session::Dataset left;   // read from the device now
    std::vector<session::AuditRecord> changes;  // oldest first
    std::string source;      // where the as-left values came from
};

// The host gives the variables' labels; it must be current on this thread.
std::string asFoundReport(QBXHartComps::memory::Host& host, const AsFoundAsLeft& record, std::string_view program,
                          std::string_view language);

// An ISO 8601 UTC time ("2026-12-13T15:04:05.123Z" or "...:05Z") as local time with the zone,
// "2026-12-13 16:04:05 CET (+0100)"; the text as it is when it is no such time.
std::string localTimeText(std::string_view utc);

}  // namespace ddhost::serve
