#pragma once
// The master reset as every front end runs it: command 42, then the wait while the device
// restarts (it does not answer meanwhile), the identity checked again (the same device id must
// answer) and every value uploaded again, since the restart may have changed any of them.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "wire/HartLink.h"
#include "hostlib/MemoryHost.h"
#include "session/LoopTest.h"
#include "session/ResponseCodes.h"

namespace session {

inline constexpr const char* masterResetWarning =
    "The device will restart: it stops answering and its loop current is not valid for a moment; "
    "put the control loop in manual first.";

enum class ResetStatus {
    Done,         // reset, back with the same identity, values uploaded
    Refused,      // the device refused command 42: nothing happened
    NotBack,      // the device did not answer again within the wait
    OtherDevice,  // another device answers at the address now
};

struct ResetOutcome {
    ResetStatus status = ResetStatus::Done;
    std::string message;  // one sentence for the user
    std::optional<ReportedCode> code;  // Refused: the device's response code
    std::chrono::milliseconds silent{0};  // from the reset's reply until the device answered again
    std::size_t uploaded = 0;  // the reads of the upload after the device came back
};

// "done", "refused", "not-back", "other-device"
std::string_view resetStatusName(ResetStatus status);

// Resets the device and waits at most `wait` for it to answer again. The host must be current
// on this thread. Throws the link's LinkError when command 42 itself fails on the link; a
// failure of the upload after the device came back is thrown too.
ResetOutcome masterReset(QBXHartComps::memory::Host& host, QBXHartComps::hart::DeviceLink& link,
                         const AuditContext& audit, std::chrono::milliseconds wait = std::chrono::seconds(60));

}  // namespace session
