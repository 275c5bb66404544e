/*
 * Turns the status values the host holds into a list of set bits, each with a severity and an NE
 * 107 category, then sums them up. deviceHealth reads device_status and then each additional
 * status byte through addConditions. addConditions computes the variable, walks its type's bit
 * enumeration in ascending order and, for each set entry, gets the severity from severityOf before
 * categoryOf. categoryOf depends on that severity, so the two are called in that order. The
 * summary and category are maxima over the collected conditions, which relies on the enum order.
 */
#include "session/DeviceHealth.h"

#include <algorithm>

namespace session {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

namespace {

// The status-class flags that the description gives its bits.
constexpr Int32 classMisc = 5, classUncorrectable = 10, classMore = 13, classIgnoreInHost = 15;
// The status byte's bit that the protocol defines as a malfunction of the device.
constexpr Int32 malfunctionBit = 0x80;
// The number of names that additionalStatusVariables makes: xmtr_specific_status_0 to
// xmtr_specific_status_5.
constexpr int additionalStatusBytes = 6;

// A description's display lines (fixed-width pieces) joined by one blank in each language.
std::string joinedLines(const std::string& text) {
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a blank that ends the text, is followed by another blank, or comes just before a
        // language marker's '|'. For example, "Low  power |de|Niedrig" becomes "Low
        // power|de|Niedrig".
        if (text[i] == ' ' && (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '|')) continue;
        joined += text[i];
    }
    return joined;
}

// An output class's two flags: the output is held in a mode, the output is not reliable.
constexpr std::size_t outputFlagMode = 0, outputFlagUnreliable = 1;

// Without status classes or an output-class list, a warning stays MaintenanceRequired. Because max
// takes the more severe value, FunctionCheck wins over OutOfLimits when both flags are set across
// the output classes.
Ne107 categoryOf(Severity severity, BitEnumValueObject* entry) {
    if (severity == Severity::Failure) return Ne107::Failure;
    if (severity == Severity::Info) return Ne107::Good;
    auto* classes = entry && entry->statusClasses ? state<StatusClassObject>(*entry->statusClasses) : nullptr;
    auto* outputs = classes ? state<OutputClassListObject>(classes->outputClasses) : nullptr;
    Ne107 category = Ne107::MaintenanceRequired;
    for (const auto& item : outputs ? outputs->items : std::vector<Ptr<OutputClass>>{}) {
        auto* output = state<OutputClassObject>(item);
        if (!output) continue;
        if (output->flags[outputFlagMode]) category = std::max(category, Ne107::FunctionCheck);
        if (output->flags[outputFlagUnreliable]) category = std::max(category, Ne107::OutOfLimits);
    }
    return category;
}

// The checks run in a fixed order. The malfunction bit of device_status is a Failure whatever its
// classes say. Uncorrectable beats ignore-in-host. A bit with no status classes is a Warning.
Severity severityOf(const std::string& variable, Int32 bit, BitEnumValueObject* entry) {
    if (variable == deviceStatusVariable && bit == malfunctionBit) return Severity::Failure;
    auto* classes = entry && entry->statusClasses ? state<StatusClassObject>(*entry->statusClasses) : nullptr;
    if (!classes) return Severity::Warning;
    auto flagged = [&](Int32 index) {
        auto it = classes->flags.find(index);
        return it != classes->flags.end() && it->second;
    };
    if (flagged(classUncorrectable)) return Severity::Failure;
    if (flagged(classIgnoreInHost)) return Severity::Info;
    auto* outputs = state<OutputClassListObject>(classes->outputClasses);
    const bool hasOutputClass = outputs && !outputs->items.empty();
    // Unset flags don't count. For example, {misc: set, uncorrectable: unset} with no output class
    // gives Info, while {misc: set, another class: set} gives Warning.
    const bool onlyNotices = std::all_of(classes->flags.begin(), classes->flags.end(), [](const auto& flag) {
        return !flag.second || flag.first == classMisc || flag.first == classMore;
    });
    return onlyNotices && !hasOutputClass ? Severity::Info : Severity::Warning;
}

void addConditions(Host& host, const std::string& name, DeviceHealth& health) {
    auto* variable = host.variable(name);
    if (!variable) return;
    // Computed first, so the value read below is the component's current one. An unknown,
    // non-numeric or empty value adds no condition.
    host.compute(name);
    if (!variable->value.isNumeric() || variable->value.isEmpty()) return;
    const auto bits = static_cast<Int32>(variable->value.number());
    auto* type = state<TypeDescriptorObject>(variable->type);
    if (!type) return;
    auto entries = type->bitEnumValues;
    // Sorts a copy, so the conditions come out in ascending bit order whatever order the type
    // stores.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [bit, ref] : entries) {
        // An entry counts as set when any of its mask bits is set. For example, bits 0x81 matches
        // both the 0x01 and the 0x80 entries.
        if ((bits & bit) == 0) continue;
        auto* entry = state<BitEnumValueObject>(ref);
        std::string description = entry && entry->description ? joinedLines(*entry->description) : std::string();
        Severity severity = severityOf(name, bit, entry);
        health.conditions.push_back({name, bit, description, severity, categoryOf(severity, entry)});
    }
}

}  // namespace

std::string_view severityName(Severity severity) {
    switch (severity) {
        case Severity::Ok: return "ok";
        case Severity::Info: return "info";
        case Severity::Warning: return "warning";
        case Severity::Failure: return "failure";
    }
    // Reached only for a value outside the enumerators.
    return "ok";
}

std::string_view ne107Name(Ne107 category) {
    switch (category) {
        case Ne107::Good: return "Good";
        case Ne107::MaintenanceRequired: return "Maintenance required";
        case Ne107::OutOfLimits: return "Out of limits";
        case Ne107::FunctionCheck: return "Function check";
        case Ne107::Failure: return "Failure";
    }
    return "Good";
}

std::vector<std::string> additionalStatusVariables() {
    std::vector<std::string> names;
    for (int i = 0; i < additionalStatusBytes; ++i) names.push_back("xmtr_specific_status_" + std::to_string(i));
    return names;
}

DeviceHealth deviceHealth(Host& host) {
    DeviceHealth health;
    addConditions(host, std::string(deviceStatusVariable), health);
    for (const std::string& name : additionalStatusVariables()) addConditions(host, name, health);
    for (const StatusCondition& c : health.conditions) {
        // Info conditions don't raise the summary, but they still count towards the category,
        // where Good never raises it.
        if (c.severity != Severity::Info) health.summary = std::max(health.summary, c.severity);
        health.category = std::max(health.category, c.category);
    }
    return health;
}

}  // namespace session
