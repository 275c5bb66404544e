#pragma once
// What a change of the polling address means, said the same way by every front end. The link
// follows the device to its new address by itself (the device link takes command 6's address).
#include <string>
#include <string_view>

namespace session {

// After a write of `variable`: where the device answers now and what that address means for the
// loop current; empty for any variable other than the polling address.
std::string pollingAddressNote(std::string_view variable, int address);

}  // namespace session
