// ddhost --device URL status: the device's health, decoded from the status byte of its replies and
// the bytes of command 48; exits ExitDeviceFailure when the device reports a failure.
#include <cstdio>
#include <iostream>

#include "hostlib/Json.h"
#include "session/DeviceHealth.h"
#include "session/Language.h"
#include "session/Messages.h"
#include "tools/ddhost/Arguments.h"
#include "tools/ddhost/Device.h"
#include "tools/ddhost/Values.h"

namespace ddhost {

namespace {

using namespace QBXHartComps;
using session::DeviceHealth;
using session::StatusCondition;

// Command 48 reads the device's additional status bytes; the host holds them afterwards, and
// printText and printJson read them back from there.
constexpr Int16 additionalStatusCommand = 48;

// Only the low byte is formatted, so 300 (0x12C) prints as "0x2C"; the longest text, "0xFF" with
// its terminator, is five characters and fits the buffer.
std::string hexByte(std::int64_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value & 0xFF));
    return text;
}

// A value that is empty or not numeric counts as 0, so a status byte the reply left unset prints
// as 0x00 and does not fail.
std::int64_t heldByte(memory::Host& host, const std::string& name) {
    const platform::Variant value = host.value(name);
    return value.isNumeric() && !value.isEmpty() ? static_cast<std::int64_t>(value.number()) : 0;
}

// A severity as the status text names it in `language`.
std::string severityText(session::Severity severity, std::string_view language) {
    return std::string(session::message("severity." + std::string(session::severityName(severity)), language));
}

// Prints a health line, a line with the device status byte and the additional bytes, then one
// indented line per condition. A condition whose description has no section in `language` gets the
// noDescription message instead.
void printText(std::ostream& out, memory::Host& host, const DeviceHealth& health, std::string_view language) {
    out << session::message("status.health", language, {{"health", severityText(health.summary, language)}}) << "\n";
    std::string additional;
    for (const std::string& name : session::additionalStatusVariables()) additional += " " + hexByte(heldByte(host, name));
    out << session::message("status.bytes", language,
                            {{"status", hexByte(heldByte(host, std::string(session::deviceStatusVariable)))},
                             {"additional", additional}})
        << "\n";
    for (const StatusCondition& c : health.conditions) {
        std::string text = session::languageSection(c.description, language);
        out << "  " << severityText(c.severity, language) << ": "
            << (text.empty() ? std::string(session::message("status.noDescription", language)) : text) << " ["
            << c.variable << " " << session::message("value.bit", language, {{"bit", hexByte(c.bit)}}) << "]\n";
    }
}

// Unlike the text form, bytes and bits are plain integers and severities are untranslated names; a
// description with no section in `language` stays an empty string.
void printJson(std::ostream& out, memory::Host& host, const DeviceHealth& health, std::string_view language) {
    json::Writer json;
    json.beginObject()
        .key("health")
        .string(std::string(session::severityName(health.summary)))
        .key("deviceStatus")
        .integer(heldByte(host, std::string(session::deviceStatusVariable)))
        .key("additionalStatus")
        .beginArray();
    for (const std::string& name : session::additionalStatusVariables()) json.integer(heldByte(host, name));
    json.endArray().key("conditions").beginArray();
    for (const StatusCondition& c : health.conditions) {
        json.beginObject()
            .key("variable")
            .string(c.variable)
            .key("bit")
            .integer(c.bit)
            .key("severity")
            .string(std::string(session::severityName(c.severity)))
            .key("description")
            .string(session::languageSection(c.description, language))
            .endObject();
    }
    json.endArray().endObject();
    out << json.str() << "\n";
}

}  // namespace

int runStatus(Context& context, const Args& args) {
    bool json = false;
    std::string language = "en";
    // optionValue can move `at` past the value of --lang, so the loop's increment then lands on
    // the next argument.
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (args[at] == "--json") {
            json = true;
        } else if (auto value = optionValue(args, at, "--lang")) {
            language = checkedLanguage("status", *value);
        } else {
            throw Failure(ExitUsage, "status: unexpected argument " + args[at]);
        }
    }
    if (json) context.progress = false;
    Session session(context, {});
    memory::Host& host = session.host();
    host.record(false);
    DeviceConnection device(context, session);
    // attempt hands back a failure without throwing it, so it is rethrown here before the link's
    // log is read.
    std::optional<Failure> failure = device.attempt("status", [&] { device.link().send(additionalStatusCommand); });
    if (failure) throw *failure;
    // The last entry in the link's log is the exchange of command 48 sent just above, so a refusal
    // of that command ends the run with ExitRefused.
    if (device.refused(device.link().log().back())) {
        throw Failure(ExitRefused, "status: the device refused command 48: " + device.line(device.link().log().back()));
    }
    // Health is computed after command 48, so it uses the status bytes of that reply.
    const DeviceHealth health = session::deviceHealth(host);
    json ? printJson(context.out, host, health, language) : printText(context.out, host, health, language);
    session.reportDiagnostics();
    // Output and diagnostics are written first, so a failing device still shows its conditions
    // before the ExitDeviceFailure exit.
    if (health.summary == session::Severity::Failure) throw Failure(ExitDeviceFailure, "status: the device reports a failure");
    return ExitOk;
}

}  // namespace ddhost
