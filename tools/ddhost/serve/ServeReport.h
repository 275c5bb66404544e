#pragma once
// The configuration report as a printable HTML page: a header that says which device and when
// (name and icon, tag, descriptor, device id, manufacturer, revisions, date, host, where the
// values came from), the menu tree of root_menu with labels, values and units in one language,
// and the status; a print stylesheet gives A4 pages with a footer "Page N of M".
#include <string>
#include <string_view>

#include "hostlib/MemoryHost.h"
#include "hostlib/QBXHartComps.h"
#include "session/ValueState.h"

namespace ddhost::serve {

// `text` with &, <, > and " written as HTML entities.
std::string escaped(std::string_view text);

// The report of what `host` holds now, made by `program` ("ddhost 1.0.0") on this machine from
// `source`; the host must be current on this thread. With `states`, a value that may not be the
// device's now (not read, stale, bad) is marked with the time it was read.
std::string configurationReport(QBXHartComps::memory::Host& host, QBXHartComps::IKernelInformation& info,
                                std::string_view source, std::string_view program, std::string_view language,
                                const session::ValueStore* states = nullptr);

}  // namespace ddhost::serve
