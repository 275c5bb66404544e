#pragma once
// The command catalogue, in registration order, and its builder.
#include <span>
#include <string_view>

#include "hostlib/QBXHartComps.h"

namespace commands {

using namespace QBXHartComps;

struct CommandRow {
    std::string_view name;
};

std::span<const CommandRow> commandCatalogue();

// Fills `obj` from the row and returns it.
Ptr<CommandDefinition> buildCommand(const CommandRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<CommandDefinition>& obj);

}  // namespace commands
