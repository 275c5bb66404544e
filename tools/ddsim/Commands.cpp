/*
 * Simulates a device's answers to HART commands. A table gives each command number its request
 * items, its reply items, the response codes it may answer and the function that answers it, and
 * findCommand looks a number up in that table. Most rows use transfer, which checks the request's
 * values, stores them in the Device and replies with the reply items read back. The other
 * functions add effects such as converting stored values to a new unit, fixing or releasing the
 * loop current, or a restart.
 */
#include "tools/ddsim/Commands.h"

#include <algorithm>

#include "tools/ddsim/Matrix.h"
#include "tools/ddsim/Units.h"
#include "tools/ddsim/Variables.h"

namespace ddsim {

namespace {

// An Outcome holds its response code, its data, and whether the device gives no reply; a failure
// carries no data and is answered.
Outcome failed(std::uint8_t responseCode) { return {responseCode, {}, false}; }
Outcome succeeded(Bytes data = {}) { return {code::success, std::move(data), false}; }

// The response code of a value the device refuses, among those that the command knows.
std::uint8_t refusal(Check check, const Command& command) {
    // A command whose code list lacks the precise code falls back to invalidSelection; for
    // example, a command that does not list tooHigh answers a value that is too high with
    // invalidSelection.
    switch (check) {
        case Check::TooHigh:
            return command.knows(code::tooHigh) ? code::tooHigh : code::invalidSelection;
        case Check::TooLow:
            return command.knows(code::tooLow) ? code::tooLow : code::invalidSelection;
        default:
            return command.knows(code::invalidValueSelection) ? code::invalidValueSelection
                                                              : code::invalidSelection;
    }
}

// A variable item takes its variable's size; every other kind of item is one byte.
std::size_t sizeOf(const Item& item) { return item.kind == Item::Variable ? variable(item.variable).size : 1; }

// Builds a reply by joining the items: each variable as stored, the constant 254, and one byte
// with the hardware revision shifted left by three and the signaling code in the low three bits.
// For example, revision 3 with code 1 gives 3<<3|1 = 25.
Bytes encode(const Device& device, const std::vector<Item>& items) {
    Bytes out;
    for (const Item& item : items) {
        switch (item.kind) {
            case Item::Variable: {
                const Bytes& value = device.value(item.variable);
                out.insert(out.end(), value.begin(), value.end());
                break;
            }
            case Item::Constant254:
                out.push_back(254);
                break;
            case Item::RevisionAndSignaling:
                out.push_back(static_cast<std::uint8_t>(device.unsignedValue("hardware_revision") << 3 |
                                                        (device.unsignedValue("physical_signaling_code") & 0x07)));
                break;
        }
    }
    return out;
}

// Reads and writes: checks every request item, stores them all, replies with the reply items.
Outcome transfer(Device& device, const Command& command, ByteView request) {
    // A request that is too short fails before anything is checked; a longer one is accepted and
    // its extra bytes are ignored.
    std::size_t needed = 0;
    for (const Item& item : command.request) needed += sizeOf(item);
    if (request.size() < needed) return failed(code::tooFewDataBytes);
    std::size_t at = 0;
    // Every item is checked before any is stored, so a request refused on its second item leaves
    // its first unchanged.
    for (const Item& item : command.request) {
        Check verdict = check(variable(item.variable), request.subspan(at, sizeOf(item)));
        if (verdict != Check::Valid) return failed(refusal(verdict, command));
        at += sizeOf(item);
    }
    at = 0;
    for (const Item& item : command.request) {
        ByteView value = request.subspan(at, sizeOf(item));
        device.store(item.variable, Bytes(value.begin(), value.end()));
        at += sizeOf(item);
    }
    // The reply is read from the device after the stores, so it shows the values now held.
    return succeeded(encode(device, command.reply));
}

// Command 44: the primary variable's unit; what the device stores in that unit is converted to it.
Outcome writePvUnit(Device& device, const Command& command, ByteView request) {
    // The unit is read before the write so that the conversion knows what the stored values were
    // in; a refused write converts nothing.
    const std::uint32_t before = device.unsignedValue("calibration_unit");
    Outcome outcome = transfer(device, command, request);
    if (outcome.code == code::success)
        convertStoredValues(device, "calibration_unit", before, device.unsignedValue("calibration_unit"));
    return outcome;
}

// Command 11: only a device whose tag matches answers.
Outcome identifyByTag(Device& device, const Command& command, ByteView request) {
    // Only the first tag.size() bytes of the request are compared, so the tag must come first and
    // any bytes after it are ignored.
    const Bytes& tag = device.value("tag");
    if (request.size() < tag.size()) return failed(code::tooFewDataBytes);
    // A different tag is a success without a reply: the device stays silent instead of answering
    // an error.
    if (!std::equal(tag.begin(), tag.end(), request.begin())) return {code::success, {}, true};  // no reply
    return succeeded(encode(device, command.reply));
}

Outcome resetConfigurationChanged(Device& device, const Command&, ByteView) {
    device.clearStatus(status::configurationChanged);
    return succeeded();
}

// Command 40: a current of 0 leaves the fixed current mode; a multidrop device (polling address
// other than 0) keeps its current at 4 mA and refuses.
Outcome fixLoopCurrent(Device& device, const Command& command, ByteView request) {
    // The checks run in order: length, multidrop, a finite number, then the range. So a multidrop
    // device refuses even a valid current, and 3.8 and 22.0 are both accepted: 20.0 is fixed, 22.5
    // is too high, 3.0 is too low, and 0 releases.
    if (request.size() < 4) return failed(code::tooFewDataBytes);
    if (device.unsignedValue("polling_address") != 0) return failed(code::multidrop);
    Bytes current(request.begin(), request.begin() + 4);
    float milliamperes = getFloat(current);
    if (Check verdict = finite(milliamperes); verdict != Check::Valid) return failed(refusal(verdict, command));
    if (milliamperes == 0.0f) {
        device.releaseLoopCurrent();
    } else if (milliamperes > 22.0f) {
        return failed(refusal(Check::TooHigh, command));
    } else if (milliamperes < 3.8f) {
        return failed(refusal(Check::TooLow, command));
    } else {
        device.fixLoopCurrent(current);
    }
    // The reply repeats the four request bytes, also when a current of 0 released the fixed
    // current.
    return succeeded(current);
}

// Command 6: the loop current follows the new address (fixed at 4 mA away from 0).
Outcome writePollingAddress(Device& device, const Command& command, ByteView request) {
    Outcome outcome = transfer(device, command, request);
    // The current follows the address only after the address was stored, so a refused address
    // leaves both as they were.
    if (outcome.code == code::success) device.followPollingAddress();
    return outcome;
}

// Command 42: the device restarts as after power-up: a fixed current is left (a multidropped
// device keeps its 4 mA).
Outcome masterReset(Device& device, const Command&, ByteView) {
    device.releaseLoopCurrent();
    device.followPollingAddress();
    // restarts is set on a success that carries no data, so the reply itself holds no bytes.
    Outcome outcome = succeeded();
    outcome.restarts = true;
    return outcome;
}

// The request's first byte must be a format table index. The reply is that byte followed by the
// bytes of formatVariable as stored, whichever index was asked for.
Outcome readDisplayFormat(Device& device, const Command&, ByteView request) {
    if (request.empty()) return failed(code::tooFewDataBytes);
    if (!isFormatTableIndex(request[0])) return failed(code::invalidSelection);
    Bytes data{request[0]};
    const Bytes& format = device.value(formatVariable);
    data.insert(data.end(), format.begin(), format.end());
    return succeeded(data);
}

// The reply of commands 144 and 145: the position's index byte, then the bytes of its unit
// variable and of its value variable, as stored.
Bytes matrixReply(const Device& device, const MatrixPosition& position) {
    Bytes data{position.index};
    for (std::string_view name : {position.unit, position.value}) {
        const Bytes& value = device.value(name);
        data.insert(data.end(), value.begin(), value.end());
    }
    return data;
}

Outcome readUnitParameter(Device& device, const Command&, ByteView request) {
    if (request.empty()) return failed(code::tooFewDataBytes);
    // An index that has no matrix position is refused with invalidSelection.
    const MatrixPosition* position = matrixPosition(request[0]);
    if (!position) return failed(code::invalidSelection);
    return succeeded(matrixReply(device, *position));
}

// Command 145: index, the unit and the value of the parameter at that matrix position.
Outcome writeUnitParameter(Device& device, const Command& command, ByteView request) {
    if (request.empty()) return failed(code::tooFewDataBytes);
    const MatrixPosition* position = matrixPosition(request[0]);
    if (!position) return failed(code::invalidSelection);
    const Variable& unit = variable(position->unit);
    const Variable& value = variable(position->value);
    // The needed length is known only once the position is found: 1 index byte plus the sizes of
    // the unit and the value.
    if (request.size() < 1 + unit.size + value.size) return failed(code::tooFewDataBytes);
    ByteView unitBytes = request.subspan(1, unit.size), valueBytes = request.subspan(1 + unit.size, value.size);
    // Both parts are checked before either is stored, so a refused value leaves the unit unchanged
    // too.
    for (auto [v, bytes] : {std::pair{&unit, unitBytes}, std::pair{&value, valueBytes}}) {
        Check verdict = check(*v, bytes);
        if (verdict != Check::Valid) return failed(refusal(verdict, command));
    }
    // The other values stored in this unit are converted; the one written comes in the new unit.
    const std::uint32_t before = device.unsignedValue(unit.name);
    // The old unit is read before the store, so the conversion runs from the old code to the new
    // one.
    device.store(unit.name, Bytes(unitBytes.begin(), unitBytes.end()));
    convertStoredValues(device, unit.name, before, device.unsignedValue(unit.name), value.name);
    // A unit written as a parameter in its own right (select_distance_unit): what is stored in it
    // is converted too.
    const bool valueIsUnit = value.kind == Kind::Enumerated;
    // Zero is used when the value is not enumerated, and it is then never read.
    const std::uint32_t valueBefore = valueIsUnit ? device.unsignedValue(value.name) : 0;
    device.store(value.name, Bytes(valueBytes.begin(), valueBytes.end()));
    if (valueIsUnit) convertStoredValues(device, value.name, valueBefore, device.unsignedValue(value.name));
    // The reply is read after both stores, so it shows the new unit and value.
    return succeeded(matrixReply(device, *position));
}

Item var(std::string_view name) { return {Item::Variable, name}; }

// The reply of commands 0 and 11: the constant 254 first, and the combined revision and signaling
// byte between the software revision and the device flags.
const std::vector<Item> identity = {
    {Item::Constant254},       var("manufacturer_id"),   var("device_type"),       var("request_preambles"),
    var("universal_revision"), var("transmitter_revision"), var("software_revision"), {Item::RevisionAndSignaling},
    var("device_flags"),       var("device_id"),
};

// Each row holds the number, the operation, the request items, the reply items, the codes the
// command may answer (refusal chooses among them) and its function. Rows 142, 144 and 145 list no
// items because their functions read the request and build the reply themselves. Row 15 lists
// dummy_float twice, so its reply holds those bytes twice.
const std::vector<Command> commands = {
    {0, Operation::Read, {}, identity, {0, 6, 16}, transfer},
    {1, Operation::Read, {}, {var("calibration_unit"), var("measured_parameter")}, {0, 6, 8, 16}, transfer},
    {2, Operation::Read, {}, {var("output_current"), var("percent_range")}, {0, 6, 8, 16}, transfer},
    {3, Operation::Read, {}, {var("output_current"), var("calibration_unit"), var("measured_parameter")},
     {0, 6, 8, 16}, transfer},
    {6, Operation::Write, {var("polling_address")}, {var("polling_address")}, {0, 2, 5, 6, 7, 16}, writePollingAddress},
    {11, Operation::Command, {var("tag")}, identity, {0, 5, 6, 16}, identifyByTag},
    {12, Operation::Read, {}, {var("message")}, {0, 6, 16}, transfer},
    {13, Operation::Read, {}, {var("tag"), var("descriptor"), var("date")}, {0, 6, 16}, transfer},
    {14, Operation::Read, {},
     {var("sensor_serial_number"), var("displayed_unit"), var("sensor_upper_limit"), var("sensor_lower_limit"),
      var("sensor_minimum_span")},
     {0, 6, 16}, transfer},
    {15, Operation::Read, {},
     {var("alarm_selection_code_1"), var("output_transfer_function"), var("displayed_unit"), var("dummy_float"),
      var("dummy_float"), var("level_damping"), var("write_protect"), var("private_label_distributor")},
     {0, 6, 16}, transfer},
    {16, Operation::Read, {}, {var("final_assembly_number")}, {0, 6, 16}, transfer},
    {17, Operation::Write, {var("message")}, {var("message")}, {0, 5, 6, 7, 16}, transfer},
    {18, Operation::Write, {var("tag"), var("descriptor"), var("date")}, {var("tag"), var("descriptor"), var("date")},
     {0, 5, 6, 7, 16}, transfer},
    {19, Operation::Write, {var("final_assembly_number")}, {var("final_assembly_number")}, {0, 5, 6, 7, 16},
     transfer},
    {34, Operation::Write, {var("level_damping")}, {var("level_damping")}, {0, 3, 4, 5, 6, 7, 8, 16}, transfer},
    {38, Operation::Command, {}, {}, {0, 6, 7, 16}, resetConfigurationChanged},
    {40, Operation::Command, {var("output_current")}, {var("output_current")}, {0, 3, 4, 5, 6, 7, 11, 16},
     fixLoopCurrent},
    {42, Operation::Command, {}, {}, {0, 6, 16}, masterReset},
    {44, Operation::Write, {var("calibration_unit")}, {var("calibration_unit")}, {0, 2, 5, 6, 7, 16}, writePvUnit},
    {48, Operation::Read, {},
     {var("xmtr_specific_status_0"), var("xmtr_specific_status_1"), var("xmtr_specific_status_2"),
      var("xmtr_specific_status_3"), var("xmtr_specific_status_4"), var("xmtr_specific_status_5")},
     {0, 6, 8, 16}, transfer},
    {59, Operation::Write, {var("response_preambles")}, {var("response_preambles")}, {0, 3, 4, 5, 6, 7, 16},
     transfer},
    {108, Operation::Write, {var("burst_command_number")}, {var("burst_command_number")}, {0, 2, 5, 6, 7, 16},
     transfer},
    {109, Operation::Write, {var("burst_mode_select")}, {var("burst_mode_select")}, {0, 2, 5, 6, 7, 16}, transfer},
    {142, Operation::Read, {}, {}, {0, 2, 5}, readDisplayFormat},
    {144, Operation::Read, {}, {}, {0, 2, 5}, readUnitParameter},
    {145, Operation::Write, {}, {}, {0, 2, 3, 4, 5, 7, 8, 9, 16}, writeUnitParameter},
};

}  // namespace

// True for 8, 14, 24 to 27, 30, 31 and 96 to 127; false for any other code, 0 included.
bool isWarning(std::uint8_t responseCode) {
    return responseCode == 8 || responseCode == 14 || (responseCode >= 24 && responseCode <= 27) ||
           responseCode == 30 || responseCode == 31 || (responseCode >= 96 && responseCode <= 127);
}

// True only when the code is in the command's list; for example, 5 is in the list of command 11
// but not in that of command 0.
bool Command::knows(std::uint8_t responseCode) const {
    return std::find(codes.begin(), codes.end(), responseCode) != codes.end();
}

// Searches the table from the start; a number without a row, such as 7, gives nullptr.
const Command* findCommand(std::uint8_t number) {
    auto found = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.number == number; });
    return found == commands.end() ? nullptr : &*found;
}

}  // namespace ddsim
