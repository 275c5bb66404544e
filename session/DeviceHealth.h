#pragma once
// The device's health as users see it: the status byte that every reply carries and the bytes of
// command 48, decoded through the description's own bit enumerations and the status classes of
// their bits, summarised as OK, warning or failure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/MemoryHost.h"

namespace session {

// Ordered: the summary is the most severe condition that is set.
enum class Severity { Ok, Info, Warning, Failure };

// "ok", "info", "warning", "failure".
std::string_view severityName(Severity severity);

// The categories of NAMUR NE 107, ordered: a device's category is the most severe of its
// conditions'. Good: no condition that NE 107 signals.
enum class Ne107 { Good, MaintenanceRequired, OutOfLimits, FunctionCheck, Failure };

// "Good", "Maintenance required", "Out of limits" (NE 107's S), "Function check", "Failure".
std::string_view ne107Name(Ne107 category);

// One bit that is set.
struct StatusCondition {
    std::string variable;     // device_status or xmtr_specific_status_N
    std::int32_t bit = 0;
    std::string description;  // a multi-language text, its display lines joined by one blank
    Severity severity = Severity::Warning;
    Ne107 category = Ne107::MaintenanceRequired;
};

struct DeviceHealth {
    Severity summary = Severity::Ok;  // Warning or Failure when a condition of that severity is set, else Ok
    Ne107 category = Ne107::Good;
    std::vector<StatusCondition> conditions;  // device_status first, then command 48's bytes; ascending bits
};

// The status variables: the status byte of every reply, then the bytes that command 48 carries.
inline constexpr std::string_view deviceStatusVariable = "device_status";
std::vector<std::string> additionalStatusVariables();

// The health from the status values the host holds now (a status variable without a value counts
// as no bit set). A bit's severity comes from its status classes: uncorrectable is a failure, as is
// the malfunction bit of the status byte; a bit to be ignored by hosts, or one that only says there
// is more to read or that something happened (a reset, a changed configuration), is information;
// every other bit is a warning. Its NE 107 category follows from the same classes: a failure is
// Failure; information is Good; a warning whose output class says the output is held in a mode
// (fixed, manual) is Function check, one whose output class says the output is not reliable (out of
// limits, saturated) is Out of limits, any other warning Maintenance required. The caller must make
// `host` current on its thread.
DeviceHealth deviceHealth(QBXHartComps::memory::Host& host);

}  // namespace session
