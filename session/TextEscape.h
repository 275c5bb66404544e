#pragma once
// Texts that come from a file or a device, made safe to print: a terminal (or a log read in one)
// never receives a control character from them.
#include <string>
#include <string_view>

namespace session {

// `text` with every control character written as an escape: \r \n \t, other C0 bytes and DEL as
// \xHH, the C1 controls (U+0080..U+009F) as \u00HH, and bytes that are no UTF-8 as \xHH. Other
// characters, backslashes included, stay as they are.
std::string escapeControls(std::string_view text);

}  // namespace session
