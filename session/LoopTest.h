#pragma once
// The loop test as every front end runs it: command 40 fixes the loop current at each step, the
// device confirms the current it set, and fixed-current mode is left again (command 40 with 0
// mA) at the end, on Abort, on a signal, when a page goes away, after a time-out, and once a lost
// link comes back. Each step and the end are audit records.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wire/HartLink.h"
#include "hostlib/MemoryHost.h"
#include "session/AuditTrail.h"
#include "session/ResponseCodes.h"

namespace session {

// The default steps, in mA.
inline const std::vector<double> loopTestSteps = {4.0, 12.0, 20.0};

struct LoopStep {
    double asked = 0;                   // mA; 0 leaves fixed-current mode
    std::optional<double> confirmed;    // the current the device confirms, in mA
    bool fixedOutput = false;           // the device status reports the fixed output
    std::optional<ReportedCode> code;   // the device's non-zero response code
    bool refused() const { return code && code->error; }
};

class LoopTest {
public:
    // The host must be current on the calling thread whenever the test talks to the device.
    LoopTest(QBXHartComps::memory::Host& host, QBXHartComps::hart::DeviceLink& link, AuditContext audit);
    // Leaves fixed-current mode when it was not left yet, once; never throws.
    ~LoopTest();
    LoopTest(const LoopTest&) = delete;
    LoopTest& operator=(const LoopTest&) = delete;

    // Fixes the loop current at `milliamperes`; throws the link's LinkError (the device may then
    // be in fixed-current mode: leave() stays due).
    LoopStep fix(double milliamperes);
    // Leaves fixed-current mode; throws the link's LinkError, and stays due then.
    LoopStep leave();
    // Whether fixed-current mode may be on: a step was sent and no leave() has succeeded since.
    bool leaveDue() const { return leaveDue_; }

private:
    LoopStep send(double milliamperes);
    void record(const LoopStep& step, const std::string& outcome, const std::string& message);

    QBXHartComps::memory::Host& host_;
    QBXHartComps::hart::DeviceLink& link_;
    AuditContext audit_;
    std::string current_;  // the variable command 40 carries
    bool leaveDue_ = false;
};

// "12 mA"; "12.5 mA".
std::string milliamperesText(double milliamperes);

}  // namespace session
