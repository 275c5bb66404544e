#pragma once
// Where the host keeps what it learns as it is used (the fleet's store, the recent devices):
// $XDG_STATE_HOME/qbx, else ~/.local/state/qbx.
#include <filesystem>
#include <optional>

namespace session {

// nullopt when neither XDG_STATE_HOME nor HOME is set.
std::optional<std::filesystem::path> stateFolder();

}  // namespace session
