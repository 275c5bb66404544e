/*
 * Formats result codes as hexadecimal text or as their symbolic names, and builds the message of
 * Error.
 */
#include "platform/HResult.h"

#include <cstdio>

namespace platform {

std::string hresultText(HResult hr) {
    char buf[16];
    // The unsigned cast prints a failure code, which is negative, as 0x80004005 rather than with a
    // minus sign.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<std::uint32_t>(hr));
    return buf;
}

std::string_view hresultName(HResult hr) {
#define QBX_NAME_HRESULT(name, value) \
    if (hr == name) return #name;
    QBX_HRESULTS(QBX_NAME_HRESULT)
#undef QBX_NAME_HRESULT
    return {};
}

// The code is always appended in parentheses, or stands alone when no text is given.
Error::Error(HResult hr, const std::string& what)
    : std::runtime_error(what.empty() ? "error " + hresultText(hr) : what + " (" + hresultText(hr) + ")"), code_(hr) {}

}  // namespace platform
