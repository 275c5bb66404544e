#pragma once
// The command line's audit trail: a file of JSON lines that every command which changes a device
// appends to ($QBX_AUDIT, else audit.jsonl beside the registry file), so that `report --as-found`
// finds the changes that earlier commands made.
#include <filesystem>
#include <string>

#include "hostlib/MemoryHost.h"
#include "session/AuditTrail.h"
#include "session/LoopTest.h"
#include "tools/ddhost/Commands.h"

namespace ddhost {

std::filesystem::path auditFile(const Context& context);

// "command line (alice)", "page (alice)": the front end and the user who runs ddhost.
std::string commandLineUser();
std::string pageUser();

// Says on stderr when the trail's file could not be written; the command's outcome stands.
void reportAuditFailure(const session::AuditTrail& trail);

}  // namespace ddhost
