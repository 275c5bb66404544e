#pragma once
// A command computed to see what it carries, not to send it.
#include <string>

#include "hostlib/MemoryHost.h"

namespace session {

// Computes command `name` in `host`; what that writes to the diagnostic log is dropped, since it
// is the host's own lookup and not a send.
platform::Ptr<QBXHartComps::CommandDefinition> inspectCommand(QBXHartComps::memory::Host& host, const std::string& name);

}  // namespace session
