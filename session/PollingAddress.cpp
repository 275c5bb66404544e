/*
 * Builds the note shown after a write. It is empty unless the variable is "polling_address".
 * Otherwise it says whether the loop current carries the measurement (address 0) or stays at 4 mA.
 */
#include "session/PollingAddress.h"

namespace session {

std::string pollingAddressNote(std::string_view variable, int address) {
    if (variable != "polling_address") return {};
    const std::string where = "the device answers at polling address " + std::to_string(address) + " now";
    if (address == 0) return where + "; its loop current follows the measurement again (point to point)";
    return where + "; at an address other than 0 its loop current stays fixed at 4 mA and carries no measurement "
                   "(multidrop): read the values over HART";
}

}  // namespace session
