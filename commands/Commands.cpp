/*
 * Declares the device's command catalogue at compile time. Small constexpr helpers (var,
 * constant254, dynamicVariable, element) produce DataItemRow values in each of the four shapes.
 * items, reply and codes then pack these into fixed-capacity arrays with a count, and
 * static_asserts reject overflow. Each catalogue row gives a command's name, number, operation,
 * request items, reply items and response codes. codesAscend checks the response-code order while
 * compiling. commandCatalogue exposes the table through a Catalogue that is built once, and
 * buildCommand replays each row.
 */
#include "commands/Commands.h"

#include <algorithm>

#include "base/ItemNames.h"
#include "commands/ResponseCodes.h"

namespace commands {

namespace {

using base::kCommon7;
using base::kQtr23x;
using base::kUniv5;
using base::SourcePosition;
using namespace rc;

// Plain variables carry no selector or source position because the builder uses the name directly
// and does not resolve it. Info and index start false; withInfo and withInfoIndex turn them on.
constexpr DataItemRow var(base::VariableName name, Int32 mask = 0) {
    return DataItemRow{ItemShape::Variable, name, {}, mask, false, false, {}};
}

// The row carries no name. The value 254 is supplied by the builder from kConstantValue.
constexpr DataItemRow constant254() { return DataItemRow{ItemShape::Constant, {}, {}, 0, false, false, {}}; }

// dynamic_variables[1].member
constexpr DataItemRow dynamicVariable(std::string_view member, SourcePosition at) {
    // The array is always dynamic_variables. The element index is not stored in the row; the
    // builder supplies kElementIndex when it resolves the item.
    return DataItemRow{ItemShape::ElementMember, base::ArrayName("dynamic_variables"), member, 0, false, false, at};
}

// array[indexVariable]
constexpr DataItemRow element(base::ArrayName array, base::VariableName indexVariable, SourcePosition at) {
    // The selector holds the index variable's name. For example, element("format_table",
    // "format_table_index", ...) stands for format_table[format_table_index].
    return DataItemRow{ItemShape::VariableIndexElement, array, indexVariable, 0, false, false, at};
}

template <class... Items>
constexpr DataItemRows items(Items... list) {
    // More than 13 items fails the build. Because reply prepends two items, a reply can take at
    // most 11 of the caller's. kIdentityReply uses exactly 11, so it fills all 13 slots.
    static_assert(sizeof...(Items) <= kMaxDataItems);
    // Unused slots stay default rows. Only the first count items are visible through view().
    return DataItemRows{{list...}, sizeof...(Items)};
}

// This gives a count of 0, so the transaction gets an empty request list.
constexpr DataItemRows none() { return {}; }

// Every reply begins with response_code and device_status.
template <class... Items>
constexpr DataItemRows reply(Items... list) {
    // Called with no arguments, this yields just the two status items, as commands 38 and 42 use.
    return items(var("response_code"), var("device_status"), list...);
}

template <class... Codes>
constexpr ResponseCodeRows codes(Codes... list) {
    // More than 9 codes fails the build. write_unit_parameter lists exactly 9, so it is at the
    // limit.
    static_assert(sizeof...(Codes) <= kMaxResponseCodes);
    return ResponseCodeRows{{list...}, sizeof...(Codes)};
}

// The reply of commands 0 and 11: hardware_revision and physical_signaling_code share one byte.
constexpr DataItemRows kIdentityReply =
    reply(constant254(), var("manufacturer_id"), var("device_type"), var("request_preambles"),
          var("universal_revision"), var("transmitter_revision"), var("software_revision"),
          var("hardware_revision", 0xF8), var("physical_signaling_code", 0x07), var("device_flags"), var("device_id"));

// kIdentityReply is shared by commands 0 and 11; 11 differs in sending tag and being OpCommand.
// Its masks 0xF8 and 0x07 do not overlap and together cover 0xFF, splitting one byte into two
// items. Index variables in commands 142, 144 and 145 are sent with info and index set. Commands
// 34, 40 and 44 give their request and reply items separate source positions.
constexpr CommandRow kCatalogue[] = {
    {"read_unique_identifier", 0, OpRead, none(), kIdentityReply, codes(kNoError, kDeviceError, kAccessRestricted)},
    {"read_pv", 1, OpRead, none(),
     reply(dynamicVariable("DIGITAL_UNITS", {kUniv5, 668, 94}), dynamicVariable("DIGITAL_VALUE", {kUniv5, 668, 132})),
     codes(kNoError, kDeviceError, kUpdateFail, kAccessRestricted)},
    {"read_pv_current_and_percent_range", 2, OpRead, none(),
     reply(dynamicVariable("ANALOG_VALUE", {kUniv5, 694, 94}), dynamicVariable("PERCENT_RANGE", {kUniv5, 694, 131})),
     codes(kNoError, kDeviceError, kUpdateFail, kAccessRestricted)},
    {"read_dynamic_variables_and_pv_current", 3, OpRead, none(),
     reply(dynamicVariable("ANALOG_VALUE", {kQtr23x, 207, 52}), dynamicVariable("DIGITAL_UNITS", {kQtr23x, 208, 52}),
           dynamicVariable("DIGITAL_VALUE", {kQtr23x, 209, 52})),
     codes(kNoError, kDeviceError, kUpdateFail, kAccessRestricted)},
    {"write_polling_address", 6, OpWrite, items(var("polling_address")), reply(var("polling_address")),
     codes(kNoError, kInvalidSelection, kTooFewBytes, kDeviceError, kWriteProtected, kAccessRestricted)},
    {"read_unique_identifier_with_tag", 11, OpCommand, items(var("tag")), kIdentityReply,
     codes(kNoError, kTooFewBytes, kDeviceError, kAccessRestricted)},
    {"read_message", 12, OpRead, none(), reply(var("message")), codes(kNoError, kDeviceError, kAccessRestricted)},
    {"read_tag_descriptor_date", 13, OpRead, none(), reply(var("tag"), var("descriptor"), var("date")),
     codes(kNoError, kDeviceError, kAccessRestricted)},
    {"read_pv_sensor_info", 14, OpRead, none(),
     reply(dynamicVariable("SENSOR_SERIAL_NUMBER", {kUniv5, 928, 64}),
           dynamicVariable("SENSOR_UNITS", {kUniv5, 928, 109}),
           dynamicVariable("UPPER_SENSOR_LIMIT", {kUniv5, 929, 64}),
           dynamicVariable("LOWER_SENSOR_LIMIT", {kUniv5, 929, 107}),
           dynamicVariable("MINIMUM_SPAN", {kUniv5, 930, 64})),
     codes(kNoError, kDeviceError, kAccessRestricted)},
    {"read_pv_output_info", 15, OpRead, none(),
     reply(dynamicVariable("ALARM_CODE", {kUniv5, 997, 64}), dynamicVariable("TRANSFER_FUNCTION", {kUniv5, 997, 99}),
           dynamicVariable("RANGE_UNITS", {kUniv5, 998, 64}),
           dynamicVariable("UPPER_RANGE_VALUE", {kUniv5, 998, 100}),
           dynamicVariable("LOWER_RANGE_VALUE", {kUniv5, 998, 142}),
           dynamicVariable("DAMPING_VALUE", {kUniv5, 999, 64}), var("write_protect"),
           var("private_label_distributor")),
     codes(kNoError, kDeviceError, kAccessRestricted)},
    {"read_final_assembly_number", 16, OpRead, none(), reply(var("final_assembly_number")),
     codes(kNoError, kDeviceError, kAccessRestricted)},
    {"write_message", 17, OpWrite, items(var("message")), reply(var("message")),
     codes(kNoError, kTooFewBytes, kDeviceError, kWriteProtected, kAccessRestricted)},
    {"write_tag_descriptor_date", 18, OpWrite, items(var("tag"), var("descriptor"), var("date")),
     reply(var("tag"), var("descriptor"), var("date")),
     codes(kNoError, kTooFewBytes, kDeviceError, kWriteProtected, kAccessRestricted)},
    {"write_final_assembly_number", 19, OpWrite, items(var("final_assembly_number")),
     reply(var("final_assembly_number")),
     codes(kNoError, kTooFewBytes, kDeviceError, kWriteProtected, kAccessRestricted)},
    {"write_pv_damping_value", 34, OpWrite, items(dynamicVariable("DAMPING_VALUE", {kCommon7, 130, 48})),
     reply(dynamicVariable("DAMPING_VALUE", {kCommon7, 135, 78})),
     codes(kNoError, kTooHigh, kTooLow, kTooFewBytes, kDeviceError, kWriteProtected, kSetToNearest,
           kAccessRestricted)},
    {"reset_configuration_change_flag", 38, OpCommand, none(), reply(),
     codes(kNoError, kDeviceError, kWriteProtected, kAccessRestricted)},
    {"enter_exit_fixed_pv_current_mode", 40, OpCommand, items(dynamicVariable("ANALOG_VALUE", {kCommon7, 331, 48})),
     reply(dynamicVariable("ANALOG_VALUE", {kCommon7, 335, 78})),
     codes(kNoError, kTooHigh, kTooLow, kTooFewBytes, kDeviceError, kWriteProtected, kMultidrop, kAccessRestricted)},
    {"perform_master_reset", 42, OpCommand, none(), reply(), codes(kNoError, kDeviceError, kAccessRestricted)},
    {"write_pv_units", 44, OpWrite, items(dynamicVariable("DIGITAL_UNITS", {kCommon7, 440, 48})),
     reply(dynamicVariable("DIGITAL_UNITS", {kCommon7, 445, 78})),
     codes(kNoError, kInvalidSelection, kTooFewBytes, kDeviceError, kWriteProtected, kAccessRestricted)},
    {"read_additional_transmitter_status", 48, OpRead, none(),
     reply(var("xmtr_specific_status_0"), var("xmtr_specific_status_1"), var("xmtr_specific_status_2"),
           var("xmtr_specific_status_3"), var("xmtr_specific_status_4"), var("xmtr_specific_status_5")),
     codes(kNoError, kDeviceError, kUpdateInProgress, kAccessRestricted)},
    {"write_number_of_response_preambles", 59, OpWrite, items(var("response_preambles")),
     reply(var("response_preambles")),
     codes(kNoError, kTooHigh, kTooLow, kTooFewBytes, kDeviceError, kWriteProtected, kAccessRestricted)},
    {"write_burst_command_number", 108, OpWrite, items(var("burst_command_number")),
     reply(var("burst_command_number")),
     codes(kNoError, kInvalidSelection, kTooFewBytes, kDeviceError, kWriteProtected, kAccessRestricted)},
    {"burst_mode_control", 109, OpWrite, items(var("burst_mode_select")), reply(var("burst_mode_select")),
     codes(kNoError, kInvalidSelection, kTooFewBytes, kDeviceError, kWriteProtected, kAccessRestricted)},
    {"read_display_format", 142, OpRead, items(var("format_table_index").withInfoIndex()),
     reply(var("format_table_index"), element("format_table", "format_table_index", {kQtr23x, 2937, 39})),
     codes(kNoError, kInvalidSelection, kTooFewBytes)},
    {"read_unit_parameter", 144, OpRead, items(var("variable_array_index").withInfoIndex()),
     reply(var("variable_array_index"),
           element("variable_array_unit", "variable_array_index", {kQtr23x, 2962, 46}),
           element("variable_array_val", "variable_array_index", {kQtr23x, 2963, 45})),
     codes(kNoError, kInvalidSelection, kTooFewBytes)},
    {"write_unit_parameter", 145, OpWrite,
     items(var("variable_array_index").withInfoIndex(),
           element("variable_array_unit", "variable_array_index", {kQtr23x, 2982, 46}).withInfo(),
           element("variable_array_val", "variable_array_index", {kQtr23x, 2983, 45})),
     reply(var("variable_array_index"),
           element("variable_array_unit", "variable_array_index", {kQtr23x, 2990, 46}),
           element("variable_array_val", "variable_array_index", {kQtr23x, 2991, 45})),
     codes(kNoError, kInvalidSelection, kTooHigh, kTooLow, kTooFewBytes, kWriteProtected, kSetToNearestEnglish,
           kInvalidValueSelection, kAccessRestricted)},
};

// Response codes are appended in strictly ascending order of value.
constexpr bool codesAscend() {
    // The predicate flags any neighbouring pair whose values do not strictly rise, so duplicates
    // also fail. For example, the values 0, 6, 8 pass. Placing kTooFewBytes (5) after kDeviceError
    // (6), or two code-8 variants together, returns false.
    for (const CommandRow& row : kCatalogue) {
        auto list = row.responseCodes.view();
        auto notAscending = [](const ResponseCodeRow& a, const ResponseCodeRow& b) { return a.value >= b.value; };
        if (std::adjacent_find(list.begin(), list.end(), notAscending) != list.end()) return false;
    }
    return true;
}
// Because the check is evaluated while compiling, any catalogue edit that breaks the order stops
// the build rather than producing misordered code lists.
static_assert(codesAscend());

}  // namespace

const base::Catalogue<CommandRow>& commandCatalogue() {
    // Built once on the first call, like the collection catalogue, and the same object is returned
    // every time.
    static const base::Catalogue<CommandRow> catalogue(kCatalogue);
    return catalogue;
}

}  // namespace commands
