/*
 * Computes a command definition, then truncates the diagnostic log back to the length it had
 * before the call.
 */
#include "session/CommandLookup.h"

namespace session {

platform::Ptr<QBXHartComps::CommandDefinition> inspectCommand(QBXHartComps::memory::Host& host, const std::string& name) {
    auto& log = host.state().diagnostics;
    const std::size_t logged = log.size();
    platform::Ptr<QBXHartComps::CommandDefinition> definition = host.state().computeCommand(name);
    log.resize(logged);
    return definition;
}

}  // namespace session
