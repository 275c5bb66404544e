#pragma once
// The method catalogue, in registration order, its attribute builder and the method runs.
#include <optional>
#include <span>
#include <string_view>

#include "base/Dispatch.h"
#include "hostlib/QBXHartComps.h"

namespace methods {

using namespace QBXHartComps;

// The three forms a method body takes.
enum class BodyShape {
    SingleWrite,          // assign variable_array_index, send 145
    WriteThenReadFormat,  // as SingleWrite, then assign format_table_index = 0, send 142
    Reset,                // send 38
};

struct MethodRow {
    std::string_view name;
    std::string_view label;
    std::optional<std::string_view> help;  // set only when present
    std::optional<Int32> classFlag;        // when present: flags 0..10 are cleared, then this one is set
    BodyShape shape;
    Int16 arrayIndex;  // the matrix index of the parameter, assigned to variable_array_index by the write shapes
};

const base::Catalogue<MethodRow>& methodCatalogue();

// Fills `obj` from the row and returns it.
Ptr<MethodDefinition> buildMethod(const MethodRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<MethodDefinition>& obj);

// Runs the body of the method `name`; a name of no method runs nothing.
void executeMethod(const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel, Text& name,
                   Ptr<IUnknown>& obj, HostBool& inAbort);

// Runs the body of `row` (the frame: set-up, statements, abort checks and the abort protocol).
void runBody(const MethodRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel, Text& name,
             Ptr<IUnknown>& obj, HostBool& inAbort);

}  // namespace methods
