#pragma once
// A write's audit record: the variable, the value before and the value asked for as users read
// them, and the write's outcome.
#include <string>

#include "hostlib/MemoryHost.h"
#include "session/AuditRecord.h"
#include "session/VariableWrite.h"

namespace session {

// The device's id as audit records name it: device_id's text; empty before identification.
std::string auditDevice(QBXHartComps::memory::Host& host);

// Whether a write with this outcome went out to the device: written, refused or unknown.
bool reachedDevice(WriteStatus status);

// The record of writing `asked` (as the user gave it) to `name`, with `outcome`. The host must be
// current on this thread.
AuditRecord writeRecord(QBXHartComps::memory::Host& host, const std::string& name, const std::string& asked,
                        const WriteOutcome& outcome, const std::string& who, const std::string& device);

}  // namespace session
