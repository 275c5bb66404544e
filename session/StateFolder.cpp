/*
 * Picks the folder from the environment: a non-empty XDG_STATE_HOME wins, then a non-empty HOME;
 * an empty value counts as unset.
 */
#include "session/StateFolder.h"

#include <cstdlib>

namespace session {

std::optional<std::filesystem::path> stateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return std::filesystem::path(state) / "qbx";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "qbx";
    return std::nullopt;
}

}  // namespace session
