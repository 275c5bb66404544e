// ServeHost: the loop test from the page. The server holds the test between the page's steps and
// ends fixed-current mode itself when the page asks, when no page watches any more, when the test
// is left alone too long, when the server stops, and, after a failed leave, once the device
// answers again.
#include <cmath>

#include "session/Language.h"
#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using nlohmann::json;
using namespace QBXHartComps;

namespace {

json stepJson(const session::LoopStep& step) {
    json out = {{"asked", step.asked}, {"fixedOutput", step.fixedOutput}, {"confirmed", nullptr}};
    if (step.confirmed) out["confirmed"] = *step.confirmed;
    return out;
}

}  // namespace

void ServeHost::recordChanges(session::AuditTrail& trail, std::string who) { audit_ = {&trail, std::move(who), {}}; }

Reply ServeHost::loopTestStep(double milliamperes) {
    if (!live_->device || !link_) return {409, errorBody("no device is connected: a loop test needs one")};
    try {
        DeviceQueue::Turn turn = device_.user();
        HostLock lock(*this);
        if (!loopTest_) {
            session::AuditContext audit = audit_;
            audit.device = session::auditDevice(host_);
            loopTest_ = std::make_unique<session::LoopTest>(host_, *link_, audit);
            log_.add({{"kind", "loop-test"}, {"event", "begin"}});
        }
        loopTestUsed_ = std::chrono::steady_clock::now();
        const session::LoopStep step = loopTest_->fix(milliamperes);
        // What the device reported about its output may have changed with the current.
        live_->states.allStale();
        json body = stepJson(step);
        log_.add({{"kind", "loop-test"}, {"event", "step"}, {"asked", milliamperes}, {"confirmed", body["confirmed"]}});
        if (step.refused()) {
            body["error"] = "the device refused the current: " + session::languageSection(step.code->description, "en");
            return {409, std::move(body)};
        }
        return {200, std::move(body)};
    } catch (const DeviceBusy& e) {
        return {503, errorBody(e.what())};
    } catch (const hart::LinkError& e) {
        leaveWhenBack(e);
        return {502, errorBody(e.what())};
    }
}

Reply ServeHost::endLoopTest(const std::string& why) {
    try {
        DeviceQueue::Turn turn = device_.user();
        HostLock lock(*this);
        if (!loopTest_) return {200, {{"ended", false}}};
        loopTest_->leave();
        loopTest_.reset();
        live_->states.allStale();
        log_.add({{"kind", "loop-test"}, {"event", "end"}, {"why", why}});
        return {200, {{"ended", true}}};
    } catch (const DeviceBusy& e) {
        return {503, errorBody(e.what())};
    } catch (const hart::LinkError& e) {
        leaveWhenBack(e);
        return {502, errorBody(e.what())};
    }
}

void ServeHost::leaveWhenBack(const hart::LinkError& e) {
    log_.add({{"kind", "device-error"}, {"variable", "loop test"}, {"error", e.what()}});
    HostLock lock(*this);
    // Fixed-current mode may be on: the sampler's next round tries to leave it, and every round
    // after until the device answers.
    if (loopTest_) loopTestUsed_ = {};
}

void ServeHost::endIdleLoopTest(std::chrono::milliseconds idle) {
    bool due = false;
    {
        HostLock lock(*this);
        due = loopTest_ && std::chrono::steady_clock::now() - loopTestUsed_ >= idle;
    }
    if (due) endLoopTest("time-out");
}

std::shared_ptr<void> ServeHost::pageWatching() {
    {
        std::lock_guard lock(watchMutex_);
        ++watching_;
    }
    return std::shared_ptr<void>(nullptr, [this](void*) {
        bool last = false;
        {
            std::lock_guard lock(watchMutex_);
            last = --watching_ == 0;
        }
        if (last) endLoopTest("no page watches");
    });
}

}  // namespace ddhost::serve
