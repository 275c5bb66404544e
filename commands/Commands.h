#pragma once
// The command catalogue, in registration order, and its builder.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "base/Dispatch.h"
#include "base/References.h"
#include "hostlib/QBXHartComps.h"

namespace commands {

using namespace QBXHartComps;

// HART DDL operations.
enum Operation : Int32 { OpRead = 0, OpWrite = 1, OpCommand = 2 };

// The four shapes a data item of a request or reply takes.
enum class ItemShape {
    Variable,              // a variable of the device, by name
    Constant,              // the constant 254 (VT_I2)
    ElementMember,         // array[1].member, resolved when the command is computed
    VariableIndexElement,  // array[index variable], resolved when the command is computed
};

inline constexpr Int16 kConstantValue = 254;
inline constexpr Int16 kElementIndex = 1;

struct DataItemRow {
    ItemShape shape = ItemShape::Variable;
    // Variable: its name. ElementMember, VariableIndexElement: the array's name.
    std::string_view name;
    // ElementMember: the member's name. VariableIndexElement: the index variable's name.
    std::string_view selector;
    Int32 mask = 0;
    bool info = false;
    bool index = false;
    // Where a reference expression stands, for its diagnostic texts.
    base::SourcePosition at{};

    constexpr DataItemRow withInfo() const {
        DataItemRow r = *this;
        r.info = true;
        return r;
    }
    constexpr DataItemRow withInfoIndex() const {
        DataItemRow r = withInfo();
        r.index = true;
        return r;
    }
};

// The data items of a request or reply, in message order.
inline constexpr std::size_t kMaxDataItems = 13;
struct DataItemRows {
    std::array<DataItemRow, kMaxDataItems> items{};
    std::size_t count = 0;
    constexpr std::span<const DataItemRow> view() const { return {items.data(), count}; }
};

// One response code; its description in every language it has, as the device description writes
// such texts ("English|fr|French|de|German|kt|Japanese"), or in English alone.
struct ResponseCodeRow {
    Int32 value = 0;
    Int32 type = 0;
    std::string_view description;
};

inline constexpr std::size_t kMaxResponseCodes = 9;
struct ResponseCodeRows {
    std::array<ResponseCodeRow, kMaxResponseCodes> codes{};
    std::size_t count = 0;
    constexpr std::span<const ResponseCodeRow> view() const { return {codes.data(), count}; }
};

struct CommandRow {
    std::string_view name;
    Int32 number = 0;
    Operation operation = OpRead;
    DataItemRows request;
    DataItemRows reply;  // response_code and device_status included
    ResponseCodeRows responseCodes;  // ascending by value
};

const base::Catalogue<CommandRow>& commandCatalogue();

// Fills `obj` from the row and returns it.
Ptr<CommandDefinition> buildCommand(const CommandRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<CommandDefinition>& obj);

}  // namespace commands
