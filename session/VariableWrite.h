#pragma once
// A write of one variable as every front end makes it: checked by the write policy, then sent
// with the command that carries it (or through its post-edit methods), and one outcome that says
// what happened: written, refused by the device, rejected before anything was sent, unknown, or
// a failure of the link.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "wire/HartLink.h"
#include "hostlib/MemoryHost.h"
#include "session/AuditTrail.h"
#include "session/MethodRun.h"
#include "session/ResponseCodes.h"
#include "session/WritePolicy.h"

namespace session {

enum class WriteStatus {
    Written,      // the device took it (its reply carries the value back), or the host holds it
    Refused,      // the device answered with an error response code; the value was read again
    Rejected,     // nothing was sent: the value breaks the write policy, or no request can be built
    Unknown,      // no well-formed reply to the write; the value was read back where possible
    LinkFailure,  // the device could not be reached before the write was sent
};

// "written", "refused", "rejected", "unknown", "link-failure"
std::string_view statusName(WriteStatus status);

struct WriteOutcome {
    WriteStatus status = WriteStatus::Written;
    std::string message;                  // one sentence for the user
    std::optional<Rejection> rejection;   // Rejected: why
    // The device's non-zero response code to the write (a refusal, or a warning of a write that
    // was carried out) or, through post-edit methods, the first refusal they reported.
    std::optional<ReportedCode> deviceCode;
    std::vector<MethodOutcome> postEdit;  // the post-edit methods that ran
    bool hostOnly = false;                // no command of the device carries the variable: the host keeps it
    platform::Variant value;              // what the host holds now
    platform::Variant before;             // what the host held before the write was sent; empty when nothing was
    // The values sent converted into the unit written with them, one sentence each ("z_distance
    // sent in the new unit: 0.250 m is 0.820 ft"); the message names them too.
    std::vector<std::string> converted;
    bool valueKnown = true;               // false: the write may have changed the device's value and it was not read back
};

struct WriteChannel {
    // The device; null: the write changes what the host holds and sends nothing.
    QBXHartComps::hart::DeviceLink* link = nullptr;
    // Read the variable, its context (session/DeviceContext.h) and the values its write command
    // carries besides it from the device first (a host that has not uploaded them).
    bool readFirst = false;
    // Each exchange the write itself makes (not those of post-edit method runs).
    std::function<void(const QBXHartComps::hart::Exchange&)> exchanged;
    // Runs a post-edit method; by default session::runMethod.
    std::function<MethodOutcome(const std::string&)> runMethod;
    // Typed by a user, or a value the device held that is being restored (WritePolicy.h).
    ValueOrigin origin = ValueOrigin::Typed;
    // A write that reached the device (written, refused or unknown) is recorded there.
    AuditContext audit;
};

// Checks `input` against variable `name` as computed now and writes it through `channel`. The
// host must be current on this thread and, with a link, connected to the device for method runs.
WriteOutcome writeVariable(QBXHartComps::memory::Host& host, const std::string& name, const nlohmann::json& input,
                           const WriteChannel& channel);

}  // namespace session
