// ddhost --device URL loop-test [MA]... [--yes] [--hold SECONDS]: fixes the loop current at each
// current given (default 4, 12 and 20 mA), shows what the device confirms, and always leaves
// fixed-current mode: after the last step, on Abort, on SIGINT or SIGTERM, after a time-out, and
// once a lost link answers again.
#include <charconv>
#include <iostream>
#include <thread>

#include "session/Language.h"
#include "session/LoopTest.h"
#include "session/Messages.h"
#include "session/WriteAudit.h"
#include "tools/ddhost/Arguments.h"
#include "tools/ddhost/Audit.h"
#include "tools/ddhost/Device.h"
#include "tools/ddhost/Prompt.h"

namespace ddhost {

namespace {

using namespace QBXHartComps;

// A step on a terminal waits this long for Enter before the test ends by itself.
constexpr std::chrono::minutes terminalTimeout{10};
// How long fixed-current mode is tried to be left while the device does not answer.
constexpr std::chrono::seconds leaveRetries{60};

// Reads a current in mA: the whole text must be a number above 0 and at most 100. NaN also fails,
// because !(v > 0) is true for it.
std::optional<double> milliamperes(const std::string& text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(v > 0) || v > 100) return std::nullopt;
    return v;
}

// One result line: the asked current, then either the device's refusal text in English or the
// current it confirms, plus a note when the status says the output is fixed.
std::string stepLine(const session::LoopStep& step) {
    std::string line = session::milliamperesText(step.asked) + ": ";
    if (step.refused()) return line + "refused by the device: " + session::languageSection(step.code->description, "en");
    line += "the device confirms " + session::milliamperesText(*step.confirmed);
    if (step.fixedOutput) line += "; device status: loop current fixed";
    return line;
}

}  // namespace

int runLoopTest(Context& context, const Args& args) {
    std::vector<double> steps;
    bool yes = false;
    // Used only off a terminal, as the time each step is held before the next one.
    unsigned holdSeconds = 5;
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (auto hold = optionValue(args, at, "--hold")) {
            unsigned v = 0;
            auto [end, ec] = std::from_chars(hold->data(), hold->data() + hold->size(), v);
            // Accepts 0 to 3600 seconds; a number too large for unsigned fails through ec.
            if (hold->empty() || ec != std::errc() || end != hold->data() + hold->size() || v > 3600)
                throw Failure(ExitUsage, "loop-test: --hold " + *hold + ": expected seconds from 0 to 3600");
            holdSeconds = v;
        } else if (args[at] == "--yes") {
            yes = true;
        } else if (auto ma = milliamperes(args[at])) {
            steps.push_back(*ma);
        } else {
            throw Failure(ExitUsage, "loop-test: unexpected argument " + args[at] + " (a current in mA, --yes or --hold)");
        }
    }
    // With no current given, the session's default steps are used.
    if (steps.empty()) steps = session::loopTestSteps;
    const bool terminal = onTerminal();
    // Fixing the loop current needs a confirmation: it is asked for on a terminal, and otherwise
    // --yes must be given.
    if (!yes && !terminal) throw Failure(ExitUsage, "loop-test: not on a terminal: confirm with --yes");

    Session session(context, {});
    memory::Host& host = session.host();
    host.record(false);
    CaughtSignals signals;  // before the connection's threads start
    DeviceConnection device(context, session);
    // The device must answer the identity check before anything is fixed; a failure here ends the
    // command with the loop untouched.
    if (auto failure = device.attempt("loop-test", [&] { device.link().identify(); })) throw *failure;

    std::cerr << session::message("loopTest.warning", "en") << "\n";
    if (!yes && !confirmedOnTerminal("Fix the loop current now?"))
        throw Failure(ExitFailed, "loop-test: not confirmed; the loop current was not touched");

    session::AuditTrail trail(auditFile(context));
    session::LoopTest test(host, device.link(), {&trail, commandLineUser(), session::auditDevice(host)});
    std::optional<Failure> failure;
    std::string ended;  // why the steps ended before the last one
    // Stops at the first failure or the first reason to end early; steps can grow while the loop
    // runs.
    for (std::size_t i = 0; i < steps.size() && ended.empty() && !failure; ++i) {
        session::LoopStep step;
        failure = device.attempt("loop-test", [&] { step = test.fix(steps[i]); });
        // A step whose exchange failed is not printed, but the loop below still tries to leave
        // fixed-current mode.
        if (failure) break;
        context.out << "step " << i + 1 << " of " << steps.size() << ": " << stepLine(step) << std::endl;
        if (step.refused()) {
            failure = Failure(ExitRefused, "loop-test: the device refused " + session::milliamperesText(steps[i]) +
                                               ": " + session::languageSection(step.code->description, "en"));
            break;
        }
        std::string line;
        if (terminal) {
            std::cerr << "Enter: " << (i + 1 < steps.size() ? "next step" : "end") << "; a current in mA: go there; a: abort\n"
                      << std::flush;
        }
        // On a terminal, the wait ends on a typed line, end of input, a signal or after ten
        // minutes. Elsewhere it lasts the hold time, and ending on Time simply moves on to the
        // next step.
        const auto woken = signals.wait(terminal ? std::chrono::milliseconds(terminalTimeout)
                                                 : std::chrono::milliseconds(holdSeconds * 1000),
                                        terminal, line);
        if (woken == CaughtSignals::Woken::Signal) {
            ended = "stopped by a signal";
        } else if (terminal && woken == CaughtSignals::Woken::Time) {
            ended = "no answer for " + std::to_string(terminalTimeout.count()) + " minutes";
        } else if (woken == CaughtSignals::Woken::EndOfInput || line == "a" || line == "abort") {
            ended = "aborted";
        } else if (auto typed = milliamperes(line)) {
            // A typed current becomes the very next step: with steps 4, 12 and 20 and 8 typed
            // after the first, the steps become 4, 8, 12, 20.
            steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(i) + 1, *typed);
        }
    }

    // Whatever ended the steps, fixed-current mode is left; a device that does not answer is tried
    // again until it does.
    const auto giveUp = std::chrono::steady_clock::now() + leaveRetries;
    // leaveDue says whether fixed-current mode still has to be left. Each try without an answer is
    // followed by a one-second pause, until leaveRetries has passed.
    while (test.leaveDue()) {
        session::LoopStep left;
        std::optional<Failure> leaveFailure = device.attempt("loop-test", [&] { left = test.leave(); });
        if (!leaveFailure && !left.refused()) {
            context.out << "fixed-current mode left; the loop current follows the process again" << std::endl;
            break;
        }
        // A refusal is an answer, so it is not retried. It replaces any failure from the steps, as
        // the give-up failure below does too.
        if (!leaveFailure) {
            failure = Failure(ExitRefused, "loop-test: the device refused to leave fixed-current mode: " +
                                               session::languageSection(left.code->description, "en"));
            break;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            failure = Failure(ExitDevice, "loop-test: fixed-current mode may still be on: the device did not answer for " +
                                              std::to_string(leaveRetries.count()) + " s (" + leaveFailure->what() + ")");
            break;
        }
        std::cerr << "ddhost: no answer while leaving fixed-current mode (" << leaveFailure->what()
                  << "); trying again until the device answers\n";
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // Problems of the audit trail itself are reported before the outcome, whatever that outcome
    // is.
    reportAuditFailure(trail);
    if (failure) throw *failure;
    // A caught signal gives 128 plus its number, so SIGINT (2) exits with 130.
    if (signals.caught() != 0) return 128 + signals.caught();
    if (!ended.empty()) std::cerr << "ddhost: loop test ended before its last step: " << ended << "\n";
    // Only a run that went through every step returns ExitOk.
    return ended.empty() ? ExitOk : ExitFailed;
}

}  // namespace ddhost
