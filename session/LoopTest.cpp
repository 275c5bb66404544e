/*
 * Runs a loop test through command 40 over a device link. The constructor finds the variable that
 * command 40's request carries first. send sets that variable, sends the command and reads the
 * confirmed current back. fix marks leaving as due before it sends, and leave clears that only
 * when the device does not refuse, so the destructor knows whether to leave again. Each step is
 * written to the audit trail when one is present.
 */
#include "session/LoopTest.h"

#include <cstdio>

#include "wire/HartCodec.h"
#include "session/Language.h"
#include "session/Timestamps.h"

namespace session {

namespace {

using namespace QBXHartComps;

constexpr Int16 fixCurrentCommand = 40;
constexpr std::uint8_t fixedOutputBit = 0x08;  // device status: the loop current is fixed

}  // namespace

std::string milliamperesText(double milliamperes) {
    char text[32];
    // %g drops trailing zeros: 12 gives "12 mA" and 12.5 gives "12.5 mA".
    std::snprintf(text, sizeof text, "%g mA", milliamperes);
    return text;
}

LoopTest::LoopTest(memory::Host& host, hart::DeviceLink& link, AuditContext audit)
    : host_(host), link_(link), audit_(std::move(audit)) {
    const std::string name = host_.state().commandName(fixCurrentCommand);
    const hart::Carried carried = hart::carriedBy(host_.state().computeCommand(name));
    // Throws when command 40's request carries no value, or its first value has an empty name.
    if (carried.request.empty() || carried.request.front().empty())
        throw hart::NotCarriedError("command 40 " + name + " carries no loop current");
    current_ = carried.request.front();
}

LoopTest::~LoopTest() {
    if (!leaveDue_) return;
    try {
        leave();
    } catch (...) {
        // The link is gone; the caller was told by the failure that ended the test.
    }
}

LoopStep LoopTest::send(double milliamperes) {
    // Set before sending, so the request carries this current.
    host_.setValue(current_, Variant(milliamperes));
    const hart::Exchange e = link_.send(fixCurrentCommand);
    LoopStep step;
    step.asked = milliamperes;
    step.fixedOutput = (e.deviceStatus & fixedOutputBit) != 0;
    // A non-zero code is kept, but only a code marked as an error counts as refused. A warning
    // code still yields a confirmed current.
    if (e.responseCode != 0) step.code = meaning(host_, e.command, e.name, e.responseCode);
    if (!step.refused()) step.confirmed = host_.value(current_).number();
    return step;
}

void LoopTest::record(const LoopStep& step, const std::string& outcome, const std::string& message) {
    if (!audit_.trail) return;
    // A step asking for 0 is recorded as "process current".
    audit_.trail->add({utcNow(), audit_.who, audit_.device, "loop test", "",
                       step.asked == 0 ? "process current" : milliamperesText(step.asked), outcome, message});
}

LoopStep LoopTest::fix(double milliamperes) {
    // Whether the device took the step is unknown until its reply: leaving is due meanwhile.
    const bool wasDue = leaveDue_;
    // Set before sending, so a throw from send leaves the leave due.
    leaveDue_ = true;
    LoopStep step;
    try {
        step = send(milliamperes);
    } catch (...) {
        record({milliamperes, {}, false, {}}, "link-failure", "the device did not confirm the current");
        throw;
    }
    if (step.refused()) {
        leaveDue_ = wasDue;  // a refused step changed nothing
        record(step, "refused", "the device refused the current: " + languageSection(step.code->description, "en"));
    } else {
        record(step, "fixed", "the device confirms " + milliamperesText(*step.confirmed));
    }
    return step;
}

LoopStep LoopTest::leave() {
    LoopStep step;
    try {
        step = send(0.0);
    } catch (...) {
        // Recorded with asked 0, so the audit shows "process current".
        record({}, "link-failure", "fixed-current mode not left yet: the device did not answer");
        throw;
    }
    if (step.refused()) {
        record(step, "refused",
               "the device refused to leave fixed-current mode: " + languageSection(step.code->description, "en"));
        return step;
    }
    // Cleared only after a reply that was not refused; a refusal or a throw leaves it due.
    leaveDue_ = false;
    record(step, "left", "fixed-current mode left; the loop current follows the process again");
    return step;
}

}  // namespace session
