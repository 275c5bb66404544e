/*
 * Locates the audit file, builds the user labels that audit entries carry, and prints a trail's
 * file error to stderr without changing the command's outcome.
 */
#include "tools/ddhost/Audit.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace ddhost {

std::filesystem::path auditFile(const Context& context) {
    if (const char* file = std::getenv("QBX_AUDIT"); file && *file) return file;
    return context.registry.parent_path() / "audit.jsonl";
}

namespace {

std::string userName() {
    const passwd* user = ::getpwuid(::geteuid());
    // Falls back to the numeric effective user id when the password database has no entry for it.
    return user ? user->pw_name : std::to_string(::geteuid());
}

}  // namespace

std::string commandLineUser() { return "command line (" + userName() + ")"; }

std::string pageUser() { return "page (" + userName() + ")"; }

void reportAuditFailure(const session::AuditTrail& trail) {
    if (std::string error = trail.fileError(); !error.empty()) std::cerr << "ddhost: " << error << "\n";
}

}  // namespace ddhost
