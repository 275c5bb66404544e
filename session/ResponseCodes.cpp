/*
 * Turns a command's response code into a ReportedCode. It uses the command's own response-code
 * entry when the computed definition has one. Otherwise it falls back to HART's generic error
 * classes. The Host overload computes the named command first and drops to that fallback when
 * there is no such command or computing it throws. codeText formats the result with its English
 * text.
 */
#include "session/ResponseCodes.h"

#include "session/Language.h"
#include "wire/HartFrame.h"

namespace session {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

namespace {

// Response-code types that are no failure of the command: success and the two kinds of warning.
constexpr Int32 typeSuccess = 0, typeWarning = 1, typeDataEntryWarning = 2;

}  // namespace

ReportedCode meaning(const Ptr<CommandDefinition>& command, Int16 number, const std::string& name, Int32 code) {
    ReportedCode reported{number, name, code, {}, false};
    auto* definition = state<CommandDefinitionObject>(command);
    ResponseCodeObject* entry = definition ? definition->responseCode(code) : nullptr;
    if (!entry) {
        reported.error = hart::isError(code);
        return reported;
    }
    reported.description = entry->description.value_or("");
    // An entry without a type counts as success, so it is never an error.
    const Int32 type = entry->type.value_or(typeSuccess);
    // Any other type is a refusal: an entry of type 3 gives error true.
    reported.error = type != typeSuccess && type != typeWarning && type != typeDataEntryWarning;
    return reported;
}

ReportedCode meaning(Host& host, Int16 number, const std::string& name, Int32 code) {
    // A name that is not a command definition uses the HART classes.
    if (!host.object<CommandDefinitionObject>(name)) return meaning(nullptr, number, name, code);
    try {
        host.compute(name);
    } catch (const std::exception&) {
        return meaning(nullptr, number, name, code);
    }
    return meaning(host.item(name).as<CommandDefinition>(), number, name, code);
}

std::string codeText(const ReportedCode& code) {
    // With no English section the quoted part is left out, so code 16 with an empty description
    // reads just "response code 16".
    const std::string text = languageSection(code.description, "en");
    return "response code " + std::to_string(code.code) + (text.empty() ? "" : " \"" + text + "\"");
}

}  // namespace session
