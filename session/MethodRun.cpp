#include "session/MethodRun.h"

#include <memory>

#include "wire/HartErrors.h"

namespace session {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

namespace {

// Stands between the host and its device for one run and keeps the codes of its sends.
class ReportingDevice final : public Device {
public:
    ReportingDevice(HostState& host, std::shared_ptr<Device> device) : host_(host), device_(std::move(device)) {}

    Int32 transact(Int16 number, const Ptr<CommandDefinition>& definition) override {
        Int32 code = 0;
        if (device_) {
            code = device_->transact(number, definition);
        } else if (auto answer = host_.responses.find(number); answer != host_.responses.end()) {
            code = answer->second;
        }
        if (code != 0) {
            auto named = host_.commandNumbers.find(number);
            codes.push_back(meaning(definition, number, named == host_.commandNumbers.end() ? "" : named->second, code));
        }
        return code;
    }

    std::vector<ReportedCode> codes;

private:
    HostState& host_;
    std::shared_ptr<Device> device_;
};

// Puts the host's device back when the run ends, however it ends.
class Reporting {
public:
    explicit Reporting(HostState& host)
        : host_(host), previous_(host.device), device_(std::make_shared<ReportingDevice>(host, previous_)) {
        host_.device = device_;
    }
    ~Reporting() { host_.device = previous_; }
    Reporting(const Reporting&) = delete;
    Reporting& operator=(const Reporting&) = delete;
    std::vector<ReportedCode>& codes() { return device_->codes; }

private:
    HostState& host_;
    std::shared_ptr<Device> previous_;
    std::shared_ptr<ReportingDevice> device_;
};

}  // namespace

const ReportedCode* MethodOutcome::refusal() const {
    for (const ReportedCode& c : codes)
        if (c.error) return &c;
    return nullptr;
}

MethodOutcome runMethod(Host& host, const std::string& name) {
    MethodOutcome out{name, "finished", {}, {}};
    Reporting reporting(host.state());
    try {
        host.runMethod(name);
        out.outcome = host.state().abortRequested ? "aborted" : "finished";
    } catch (const hart::LinkError&) {
        throw;
    } catch (const std::exception& e) {
        out.outcome = "failed";
        out.error = e.what();
    }
    out.codes = std::move(reporting.codes());
    // An aborted run says so whatever its sends were answered: the user ended it.
    if (out.outcome == "finished" && out.refusal()) out.outcome = "refused";
    return out;
}

}  // namespace session
