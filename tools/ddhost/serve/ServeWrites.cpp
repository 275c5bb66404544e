// ServeHost: writes through the session's write policy, with their post-edit runs and refreshes.
#include "session/Language.h"
#include "session/VariableWrite.h"
#include "tools/ddhost/serve/ServeHostParts.h"
#include "tools/ddhost/serve/ServeVariables.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using nlohmann::json;
using session::WriteStatus;

namespace {

// The API status of each outcome: the device's refusal is a conflict with the device's state,
// an unknown outcome or a broken link a failure of the device behind this server.
int httpStatus(WriteStatus status) {
    switch (status) {
        case WriteStatus::Written: return 200;
        case WriteStatus::Rejected: return 422;
        case WriteStatus::Refused: return 409;
        case WriteStatus::Unknown:
        case WriteStatus::LinkFailure: return 502;
    }
    // Reached only for a status outside the enumerators listed above.
    return 500;
}

// The response code is given both as a number and as its name, description and error flag, so a
// client needs no table of codes.
json codeJson(const session::ReportedCode& c) {
    return {{"command", c.command}, {"name", c.name}, {"code", c.code}, {"description", c.description}, {"error", c.error}};
}

}  // namespace

// The JSON of one run, used in answers and in the log: the method, its outcome and the codes it
// reported, with "error" present only when the run recorded one.
json methodJson(const session::MethodOutcome& run) {
    json codes = json::array();
    for (const session::ReportedCode& c : run.codes) codes.push_back(codeJson(c));
    json out = {{"method", run.method}, {"outcome", run.outcome}, {"codes", std::move(codes)}};
    if (!run.error.empty()) out["error"] = run.error;
    return out;
}

// Writes one variable of the live or offline dataset under the activity "write NAME". From begin
// onwards every path ends the activity: the normal path with the outcome's name, DeviceBusy with
// "busy", and any other exception with "failed".
Reply ServeHost::write(const std::string& name, const json& value, const std::string& language, Dataset dataset) {
    Values* values = valuesOf(dataset);
    // Unknown datasets and variables are refused before the activity begins, so they never hold
    // it.
    if (!values) return {404, errorBody("this server holds no offline dataset")};
    if (!values->host.variable(name)) return {404, errorBody("no variable named " + name)};
    if (!activities_.begin("write " + name)) return {409, errorBody("a method is running; write again when it has ended")};
    Reply reply;
    session::WriteOutcome outcome;
    try {
        // The device turn is taken before the host lock, the same order that startRun uses. The
        // offline dataset takes no device turn.
        std::optional<DeviceQueue::Turn> turn;
        if (dataset == Dataset::Live) turn.emplace(device_.user());
        HostLock lock(*this, values->host);
        const bool offline = dataset == Dataset::Offline;
        log_.add({{"kind", "write"}, {"variable", name}, {"value", value}, {"offline", offline}});
        session::WriteChannel channel;
        if (dataset == Dataset::Live) {
            // Live writes go through the link, the audit and the exchange log. Offline writes only
            // run their post-edit methods, on the offline host.
            channel = liveWriteChannel("write " + name, name);
        } else {
            // This captures by reference, which holds because the channel is used only during this
            // call.
            channel.runMethod = [&](const std::string& method) {
                activities_.rename("write " + name + ": " + method);
                return runLogged(values->host, method, "post-edit of " + name);
            };
        }
        outcome = session::writeVariable(values->host, name, value, channel);
        // A write whose result is not known marks the variable bad in the dataset's states.
        if (!outcome.valueKnown) values->states.bad({name});
        // On the offline dataset, only a write that succeeded records the variable as edited.
        if (offline && outcome.status == WriteStatus::Written) values->states.edited(name);

        logWritten(name, outcome);

        Refreshed refreshed;
        // Only a written value rereads the items that depend on it; for any other outcome
        // refreshed stays empty.
        if (outcome.status == WriteStatus::Written) refreshed = refresh(*values, name);
        json runs = json::array();
        for (const session::MethodOutcome& run : outcome.postEdit) runs.push_back(methodJson(run));
        // "sent" is true only when the channel had a link and the write policy did not keep the
        // value in the host alone.
        reply = {httpStatus(outcome.status),
                 {{"outcome", session::statusName(outcome.status)},
                  {"message", outcome.message},
                  {"variable", variableEntry(*values, name, language)},
                  {"postEdit", std::move(runs)},
                  {"refreshed", refreshed.items},
                  {"stale", refreshed.stale},
                  {"sent", channel.link != nullptr && !outcome.hostOnly}}};
        // The message is repeated as "error" only for outcomes other than Written.
        if (outcome.status != WriteStatus::Written) reply.body["error"] = outcome.message;
        if (outcome.rejection) reply.body["reason"] = outcome.rejection->reason;
        // The device's code is added in its stored form first; the next statement replaces its
        // description with the section for `language`.
        if (outcome.deviceCode) reply.body["response"] = codeJson(*outcome.deviceCode);
        // Translated here: the log translates its own entries when they are read.
        if (outcome.deviceCode)
            reply.body["response"]["description"] = session::languageSection(outcome.deviceCode->description, language);
    } catch (const DeviceBusy& e) {
        // A DeviceBusy thrown anywhere in the write is answered with 503, and nothing is written
        // to the log about it.
        activities_.end("busy");
        return {503, errorBody(e.what())};
    } catch (...) {
        // Any other exception ends the activity as failed and is thrown on to the caller.
        activities_.end("failed");
        throw;
    }
    activities_.end(std::string(session::statusName(outcome.status)));
    return reply;
}

void ServeHost::logWritten(const std::string& name, const session::WriteOutcome& outcome) {
    json entry = {{"kind", session::statusName(outcome.status)}, {"variable", name}, {"message", outcome.message}};
    if (outcome.rejection) entry["reason"] = outcome.rejection->reason;
    if (outcome.deviceCode) {
        entry["code"] = outcome.deviceCode->code;
        entry["description"] = outcome.deviceCode->description;
    }
    // A value kept in the host alone is logged as "kept", whatever the outcome's own name.
    if (outcome.hostOnly) entry["kind"] = "kept";
    log_.add(std::move(entry));
}

// Builds the channel for writes and post-edit runs on the live host. Each exchange is logged and
// recorded into the live states as it happens. Each post-edit method renames the activity to
// "ACTIVITY: METHOD" and then runs through runLogged.
session::WriteChannel ServeHost::liveWriteChannel(const std::string& activity, const std::string& written) {
    session::WriteChannel channel;
    // Without a device the channel carries no link, and the write's answer then reports sent as
    // false.
    channel.link = live_->device ? link_.get() : nullptr;
    channel.audit = audit_;
    channel.exchanged = [this](const hart::Exchange& e) {
        logExchange(e);
        live_->states.record(host_, {e});
    };
    channel.runMethod = [this, activity, written](const std::string& method) {
        activities_.rename(activity + ": " + method);
        return runLogged(host_, method, "post-edit of " + written);
    };
    return channel;
}

// Rereads and recomputes the items listed for `variable` in the dataset's refreshes, skipping
// names that are not variables. It answers every listed item, and as stale those items whose read
// from the device failed.
ServeHost::Refreshed ServeHost::refresh(Values& values, const std::string& variable) {
    auto it = values.refreshes.find(variable);
    // A variable with no refresh entry answers empty and adds nothing to the log.
    if (it == values.refreshes.end()) return {};
    Refreshed out{it->second, {}};
    for (const std::string& item : it->second) {
        if (!values.host.variable(item)) continue;
        // Items are read one at a time, in the order of the list. The recompute that follows runs
        // even when the read failed.
        if (values.device && !readFromDevice(item)) out.stale.push_back(item);
        values.host.compute(item);
    }
    log_.add({{"kind", "refresh"}, {"variable", variable}, {"items", it->second}});
    return out;
}

// True only when every exchange of the read has comm status 0 and a response code that
// hart::isError does not count as an error. A throw is logged, marks the variable bad and answers
// false instead of passing the exception on.
bool ServeHost::readFromDevice(const std::string& name) {
    try {
        const std::vector<hart::Exchange> exchanges = link_->read(name);
        live_->states.record(host_, exchanges);
        bool answered = true;
        for (const hart::Exchange& e : exchanges) {
            logExchange(e);
            // Every exchange is logged even after one has failed, so the log shows the whole read.
            if (e.commStatus != 0 || hart::isError(e.responseCode)) answered = false;
        }
        return answered;
    } catch (const std::exception& e) {
        log_.add({{"kind", "device-error"}, {"variable", name}, {"error", e.what()}});
        live_->states.bad({name});
        return false;
    }
}

}  // namespace ddhost::serve
