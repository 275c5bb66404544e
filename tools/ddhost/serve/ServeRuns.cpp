// ServeHost: method runs on the worker thread, and their abort.
#include "wire/HartFrame.h"
#include "wire/HartTransport.h"
#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using nlohmann::json;

session::MethodOutcome ServeHost::runLogged(Host& host, const std::string& name, const std::string& why) {
    const std::uint64_t run = activities_.current();
    log_.add({{"kind", "run"}, {"run", run}, {"method", name}, {"why", why}});
    session::MethodOutcome outcome{name, "aborted", {}, {}};
    try {
        // An abort that came before the run began ends it before its first statement.
        if (!abortRequested()) outcome = session::runMethod(host, name);
    } catch (const std::exception& e) {
        // The link failed: logged here, classified by the caller.
        host.state().sends.clear();
        log_.add({{"kind", "end"}, {"run", run}, {"method", name}, {"outcome", "failed"}, {"error", e.what()}});
        throw;
    }
    host.state().sends.clear();
    json end = methodJson(outcome);
    end["kind"] = "end";
    end["run"] = run;
    log_.add(std::move(end));
    return outcome;
}

Reply ServeHost::startRun(const std::string& name, Dataset dataset) {
    Values* values = valuesOf(dataset);
    if (!values) return {404, errorBody("this server holds no offline dataset")};
    if (!values->host.object<MethodDefinitionObject>(name)) return {404, errorBody("no method named " + name)};
    auto run = activities_.start(name, [this, values, name, dataset] {
        // The whole run is one device operation: no background read comes between its sends.
        std::optional<DeviceQueue::Turn> turn;
        if (dataset == Dataset::Live) turn.emplace(device_.user());
        HostLock lock(*this, values->host);
        // Whatever the run did to the device, the values it did not read back may be out of date.
        struct MarkStale {
            Values& values;
            ~MarkStale() { if (values.device) values.states.allStale(); }
        } markStale{*values};
        return runLogged(values->host, name, "button").outcome;
    });
    if (!run) return {409, errorBody("a method is running")};
    return {202, {{"run", *run}, {"method", name}}};
}

Reply ServeHost::abortRun() {
    using Kind = Activities::AbortAnswer::Kind;
    const Activities::AbortAnswer answer = activities_.requestAbort();
    if (answer.kind == Kind::Nothing) return {409, errorBody("no method is running")};
    if (answer.kind == Kind::WriteEnded) {
        Reply reply{409, errorBody(answer.what + " was not aborted: a write is not cut off between its request and its reply" +
                                   (answer.outcome.empty() ? std::string() : "; it ended " + answer.outcome))};
        reply.body["outcome"] = answer.outcome;
        return reply;
    }
    // The run may be on either dataset's host; the idle one clears the flag when its next run begins.
    live_->host.requestAbort();
    if (offline_) offline_->host.requestAbort();
    log_.add({{"kind", "abort"}, {"run", activities_.current()}, {"method", answer.what}});
    return {200, {{"run", activities_.current()}, {"aborting", answer.what}}};
}

}  // namespace ddhost::serve
