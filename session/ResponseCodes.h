#pragma once
// What a command's response code means: its description in the computed command, and whether it
// is a refusal (an error) rather than success or a warning.
#include <string>

#include "hostlib/MemoryHost.h"

namespace session {

struct ReportedCode {
    QBXHartComps::Int16 command = 0;
    std::string name;         // the command's item name
    QBXHartComps::Int32 code = 0;
    std::string description;  // from the command's response codes, a multi-language text; empty where it has none
    bool error = false;       // a refusal: neither success nor a warning
};

// "response code 16 "Access restricted"": the code with its English description where it has one.
std::string codeText(const ReportedCode& code);

// The meaning of `code` in the computed `command` number `number`; a code the command does not
// define is an error by HART's own classes.
ReportedCode meaning(const QBXHartComps::Ptr<QBXHartComps::CommandDefinition>& command, QBXHartComps::Int16 number,
                     const std::string& name, QBXHartComps::Int32 code);
// The same for the registered command `name`, computed first when it was not.
ReportedCode meaning(QBXHartComps::memory::Host& host, QBXHartComps::Int16 number, const std::string& name,
                     QBXHartComps::Int32 code);

}  // namespace session
