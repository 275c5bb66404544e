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

// One bit that is set.
struct StatusCondition {
    std::string variable;     // device_status or xmtr_specific_status_N
    std::int32_t bit = 0;
    std::string description;  // a multi-language text, its display lines joined by one blank
    Severity severity = Severity::Warning;
};

struct DeviceHealth {
    Severity summary = Severity::Ok;  // Warning or Failure when a condition of that severity is set, else Ok
    std::vector<StatusCondition> conditions;  // device_status first, then command 48's bytes; ascending bits
};

// The status variables: the status byte of every reply, then the bytes that command 48 carries.
inline constexpr std::string_view deviceStatusVariable = "device_status";
std::vector<std::string> additionalStatusVariables();

// The health from the status values the host holds now (a status variable without a value counts
// as no bit set). A bit's severity comes from its status classes: uncorrectable is a failure, as is
// the malfunction bit of the status byte; a bit to be ignored by hosts, or one that only says there
// is more to read or that something happened (a reset, a changed configuration), is information;
// every other bit is a warning. The caller must make `host` current on its thread.
DeviceHealth deviceHealth(QBXHartComps::memory::Host& host);

}  // namespace session
