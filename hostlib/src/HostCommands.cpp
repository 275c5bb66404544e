// The host's commands by HART number, and the fresh computation that precedes every message.
#include "Services.h"

namespace QBXHartComps::memory {

using platform::Error;

Ptr<CommandDefinition> HostState::computeCommand(const std::string& name) {
    // Builds a new object each time instead of using the registered one, so the model fills it
    // from the current variable values, such as an index variable.
    auto fresh = make<CommandDefinition, CommandDefinitionObject>(shared_from_this());
    Text n = name;
    model->ComputeCmdAttrs(kernel, componentModel, n, fresh);
    return fresh;
}

const std::map<Int32, std::string>& HostState::commandsByNumber() {
    // Built on the first call and kept; an empty result is rebuilt on every call, and a command
    // without a number is left out.
    if (commandNumbers.empty()) {
        Paused quiet(*this);
        std::size_t logged = diagnostics.size();
        for (const auto& view : registered) {
            auto* command = dynamic_cast<CommandDefinitionObject*>(view.get());
            if (!command) continue;
            std::string name = referenceName(command->reference);
            Ptr<CommandDefinition> held = computeCommand(name);
            // If two commands share a number, emplace keeps the first one found.
            if (auto n = state<CommandDefinitionObject>(held)->number) commandNumbers.emplace(*n, name);
        }
        diagnostics.resize(logged);
    }
    return commandNumbers;
}

std::string HostState::commandName(Int16 number) {
    const auto& byNumber = commandsByNumber();
    auto it = byNumber.find(number);
    // A number that no command has throws instead of returning an empty name.
    if (it == byNumber.end())
        throw Error(platform::E_INVALIDARG, "the device has no command " + std::to_string(number));
    return it->second;
}

}  // namespace QBXHartComps::memory
