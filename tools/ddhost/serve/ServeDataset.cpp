// ServeHost: the device's configuration as a dataset file, for the browser to keep, and a file
// compared with the device.
#include <algorithm>
#include <map>

#include "session/Dataset.h"
#include "session/DatasetDownload.h"
#include "session/Language.h"
#include "session/MenuPlaces.h"
#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using namespace QBXHartComps;

namespace {

// A dataset value as the page shows it: its text with its unit; null when there is none.
nlohmann::json withUnit(const std::optional<session::DatasetValue>& v) {
    // No value gives JSON null; an empty unit leaves the text alone, and unit "mA" turns "4.0"
    // into "4.0 mA".
    if (!v) return nullptr;
    return v->unit.empty() ? v->text : v->text + " " + v->unit;
}

std::string_view verdictName(session::IdentityVerdict verdict) {
    switch (verdict) {
        case session::IdentityVerdict::Same: return "same";
        case session::IdentityVerdict::Noted: return "noted";
        case session::IdentityVerdict::OtherDevice: return "otherDevice";
        case session::IdentityVerdict::Refused: return "refused";
    }
    // Reached only by a value outside the four enumerators, which is named as refused.
    return "refused";
}

// Keeps the configuration values of an offline host while a file's values stand in it, and puts
// them back when it goes out of scope.
class KeptValues {
public:
    // Copies the current value of each configuration variable the host lists, so that a file's
    // values can be set over them.
    explicit KeptValues(QBXHartComps::memory::Host& host) : host_(host) {
        for (const session::ConfigurationVariable& c : session::configurationVariables(host))
            values_.emplace_back(c.name, host.value(c.name));
    }
    // Writes every kept value back in the order it was read, through the host reference held, so
    // the host must outlive this object.
    ~KeptValues() {
        for (const auto& [name, value] : values_) host_.setValue(name, value);
    }
    // Copying is deleted so that the values are put back once only.
    KeptValues(const KeptValues&) = delete;
    KeptValues& operator=(const KeptValues&) = delete;

private:
    QBXHartComps::memory::Host& host_;
    std::vector<std::pair<std::string, platform::Variant>> values_;
};

}  // namespace

Reply ServeHost::dataset() {
    HostLock lock(*this);
    // A missing link and a link that has not identified a device both end in a 409.
    const auto identity = link_ ? link_->identity() : std::nullopt;
    if (!identity) return {409, {{"error", "no device has been identified: there is no configuration to save"}}};
    return {200, session::datasetJson(liveDataset("en"))};
}

session::Dataset ServeHost::liveDataset(const std::string& language) {
    // Needs link_ set with an identity; dataset, planFileDownload and copyDeviceToOffline check
    // this before they call.
    const hart::DeviceIdentity& identity = *link_->identity();
    session::Dataset d = session::captureDataset(host_, language, "device");
    d.component = session::DatasetComponent{information_->DeviceName(), information_->ManufacturerName(),
                                            information_->GetLocalVersion(), identity.manufacturer,
                                            identity.deviceType, identity.deviceRevision};
    d.device.manufacturerId = identity.manufacturer;
    d.device.deviceType = identity.deviceType;
    d.device.deviceRevision = identity.deviceRevision;
    // The device id and the tag are looked up in the configuration, then in the snapshot, and are
    // empty when neither holds them.
    auto text = [&](const char* name) {
        if (auto it = d.configuration.find(name); it != d.configuration.end()) return it->second.text;
        if (auto it = d.snapshot.find(name); it != d.snapshot.end()) return it->second.text;
        return std::string();
    };
    d.device.deviceId = text("device_id");
    d.device.tag = text("tag");
    return madeNow(std::move(d));
}

std::optional<Reply> ServeHost::planFileDownload(const std::string& file, const std::string& language, PlannedDownload& out) {
    const auto identity = link_ ? link_->identity() : std::nullopt;
    if (!identity) return Reply{409, {{"error", "no device has been identified: there is nothing to compare with"}}};
    // The plan is made in the offline host, so a server without one cannot check a file.
    Values* fileValues = valuesOf(Dataset::Offline);
    if (!fileValues) return Reply{409, {{"error", "this server keeps no host to check a file in"}}};
    session::DatasetComponent expected;
    expected.manufacturerId = identity->manufacturer;
    expected.deviceType = identity->deviceType;
    expected.deviceRevision = identity->deviceRevision;
    try {
        // The file is parsed against the identified device's manufacturer, type and revision; a
        // DatasetError becomes a 422 before the device is read.
        out.wanted = session::parseDataset(file, expected);
    } catch (const session::DatasetError& e) {
        return Reply{422, {{"error", e.what()}}};
    }
    out.device = liveDataset(language);
    // Sets the file's device against the live one; the verdict is only recorded here, and
    // compareDataset and downloadDataset act on it.
    out.identity = session::compareIdentity(out.wanted.device, out.device.device);
    // Planned in the file's own context, in the offline host, whose values are kept meanwhile.
    try {
        QBXHartComps::memory::Host& context = fileValues->host;
        // The offline host is made current for the plan, and host_ is made current again on both
        // ways out shown here.
        context.makeCurrent();
        // On a DatasetError, stack unwinding runs this destructor before the catch, so the offline
        // values are restored before host_ becomes current again.
        KeptValues kept(context);
        out.plan = session::planDownload(context, out.wanted, out.device, language);
    } catch (const session::DatasetError& e) {
        host_.makeCurrent();
        return Reply{422, {{"error", e.what()}}};
    }
    host_.makeCurrent();
    // Any value the write policy refuses stops here with a 422 that names the count and lists each
    // refusal with its name, value and message.
    if (!out.plan.refused.empty()) {
        nlohmann::json refused = nlohmann::json::array();
        for (const auto& r : out.plan.refused) refused.push_back({{"name", r.name}, {"value", r.value}, {"message", r.message}});
        return Reply{422, {{"error", std::to_string(out.plan.refused.size()) + " values the write policy refuses: " +
                                         session::refusalsText(out.plan.refused)},
                           {"refused", refused}}};
    }
    return std::nullopt;
}

Reply ServeHost::compareDataset(const std::string& file, const std::string& language) {
    HostLock lock(*this);
    PlannedDownload planned;
    // A returned Reply means the file was refused; nullopt means `planned` was filled.
    if (auto refused = planFileDownload(file, language, planned)) return *refused;
    const session::Dataset& wanted = planned.wanted;
    const session::Dataset& current = planned.device;
    const session::IdentityCheck& sameDevice = planned.identity;
    const session::DownloadPlan& plan = planned.plan;
    // In the order a download writes them: units before the values expressed in them.
    std::vector<session::DatasetDifference> found = session::compareDatasets(wanted, current);
    // Each configuration variable gets its position in the host's list, and a name outside the
    // list gets the list's size. With units "u" at 0 and "v" at 1, a difference of "x" gets 2 and
    // sorts last, and stable_sort keeps the found order among equal places.
    std::map<std::string, std::size_t> order;
    for (const session::ConfigurationVariable& c : session::configurationVariables(host_)) order.emplace(c.name, order.size());
    auto place = [&](const std::string& name) { return order.contains(name) ? order[name] : order.size(); };
    std::stable_sort(found.begin(), found.end(), [&](const auto& a, const auto& b) { return place(a.name) < place(b.name); });
    std::map<std::string, std::string> labels;
    for (session::DatasetDifference& d : found) {
        // The label starts as the variable's name and is replaced only by a non-empty section of
        // the view's label in `language`.
        std::string& label = labels[d.name] = d.name;
        try {
            // computeVariable may throw for a name the host cannot compute; the catch below keeps
            // the name and the file's own text.
            session::VariableView view = session::computeVariable(host_, d.name);
            if (std::string text = session::languageSection(view.label, language); !text.empty()) label = text;
            // The file's value as the component shows it, whatever text the file carries.
            if (d.left) {
                view.value = session::valueVariant(d.left->value);
                d.left->text = session::shownText(view, language);
            }
        } catch (const std::exception&) {
            // shown by its name, with the file's text
        }
    }
    // The list shows no menus: labels that several variables share name where each is.
    labels = session::distinctLabels(host_, std::move(labels), language);
    nlohmann::json differences = nlohmann::json::array();
    for (const session::DatasetDifference& d : found) {
        differences.push_back({{"name", d.name},
                               {"label", labels[d.name]},
                               {"file", withUnit(d.left)},
                               {"device", withUnit(d.right)},
                               {"value", d.left ? d.left->value : nlohmann::json()}});
    }
    nlohmann::json steps = nlohmann::json::array();
    for (const session::DownloadStep& step : plan.steps) {
        steps.push_back({{"name", step.variable.name},
                         {"label", step.label},
                         {"value", step.wanted.value},
                         {"file", withUnit(step.wanted)},
                         {"device", withUnit(step.now.value.is_null() ? std::nullopt : std::optional(step.now))},
                         {"unitChangedBy", step.unitChangedBy}});
    }
    return {200, {{"differences", differences},
                  {"identity", {{"verdict", verdictName(sameDevice.verdict)}, {"differences", sameDevice.differences}}},
                  {"plan", steps}}};
}

Reply ServeHost::downloadDataset(const std::string& file, const std::string& language, bool otherDevice) {
    // Checked before any activity begins, so this 409 ends no activity.
    if (!link_) return {409, errorBody("no device stands behind this server: there is nothing to download to")};
    // When begin refuses, no End exists and nothing is ended.
    if (!activities_.begin("download")) return {409, errorBody("a method is running; download again when it has ended")};
    std::string ended = "failed";
    // The destructor reports `ended` on every return and also when an exception leaves the
    // function, in which case the default "failed" is reported.
    struct End {
        Activities& activities;
        std::string& outcome;
        ~End() { activities.end(outcome); }
    } end{activities_, ended};
    try {
        // DeviceBusy from taking the turn reaches the catch at the end as a 503.
        DeviceQueue::Turn turn = device_.user();
        HostLock lock(*this);
        // Planned against what the device holds now, not against what the page read last.
        try {
            // A fresh upload means the plan is made against what the device holds now; if it
            // fails, nothing was written, and the reply is a 502 with outcome "link-failure".
            live_->states.record(host_, link_->upload());
        } catch (const std::exception& e) {
            ended = "link-failure";
            return {502, errorBody(std::string("the device's configuration could not be read; nothing was written: ") + e.what())};
        }
        PlannedDownload planned;
        if (auto refused = planFileDownload(file, language, planned)) {
            ended = "rejected";
            return *refused;
        }
        nlohmann::json identity = {{"verdict", verdictName(planned.identity.verdict)},
                                   {"differences", planned.identity.differences}};
        // Refused is checked before OtherDevice, so a file from another kind of device is never
        // written, even when the caller confirms.
        if (planned.identity.verdict == session::IdentityVerdict::Refused) {
            ended = "rejected";
            return {422, {{"error", "the file was saved from another kind of device; nothing was written"}, {"identity", identity}}};
        }
        // A file from another device of the same kind goes ahead only when the caller passed
        // otherDevice true; otherwise a 409 asks for confirmation.
        if (planned.identity.verdict == session::IdentityVerdict::OtherDevice && !otherDevice) {
            ended = "rejected";
            return {409, {{"error", "the file was saved from another device (device id " + planned.wanted.device.deviceId +
                                        "): confirm to download it to this one; nothing was written"},
                          {"identity", identity}}};
        }
        const session::Dataset& before = planned.device;

        const session::WriteChannel channel = liveWriteChannel("download", "a download");
        const std::vector<session::StepOutcome> outcomes =
            session::writeSteps(host_, planned.plan.steps, channel, false, [&](const session::StepOutcome& o) {
                log_.add({{"kind", "write"}, {"variable", o.step->variable.name}, {"value", o.step->wanted.value}, {"offline", false}});
                logWritten(o.step->variable.name, o.outcome);
            });
        const session::DownloadTally tally = session::tallyDownload(planned.plan.steps, outcomes);
        nlohmann::json steps = nlohmann::json::array();
        for (const session::StepOutcome& o : outcomes) {
            steps.push_back({{"name", o.step->variable.name},
                             {"label", o.step->label},
                             {"outcome", session::statusName(o.outcome.status)},
                             {"done", session::stepDone(o)},
                             {"message", o.outcome.message}});
        }
        // The body is built before the closing read, so a failed read still reports what was
        // written.
        nlohmann::json body = {{"identity", identity},
                               {"steps", steps},
                               {"written", tally.written},
                               {"refused", tally.refused},
                               {"failed", tally.failed},
                               {"notSent", tally.notSent},
                               {"unchanged", planned.plan.unchanged},
                               {"done", tally.done},
                               {"open", tally.open},
                               {"partial", tally.partial()},
                               {"before", session::datasetJson(before)}};
        // The closing compare: the whole configuration read again and set against the file.
        try {
            // If this read fails, "equal" is null and the reply is a 502 with outcome "unknown",
            // since the writes may or may not have taken effect.
            live_->states.record(host_, link_->upload());
        } catch (const std::exception& e) {
            body["equal"] = nullptr;
            body["error"] = std::string("the closing compare could not read the device: ") + e.what();
            ended = "unknown";
            return {502, std::move(body)};
        }
        nlohmann::json remaining = nlohmann::json::array();
        for (const session::DatasetDifference& d :
             session::remainingDifferences(planned.wanted, liveDataset(language), planned.plan.skipped)) {
            remaining.push_back({{"name", d.name},
                                 {"file", d.left ? d.left->value : nlohmann::json()},
                                 {"device", withUnit(d.right)}});
        }
        const bool equal = remaining.empty();
        body["equal"] = equal;
        body["remaining"] = std::move(remaining);
        if (equal) {
            ended = "written";
            return {200, std::move(body)};
        }
        body["error"] = std::to_string(body["remaining"].size()) + " values of the file differ on the device";
        // With refusals, a difference that remains is answered with 409 and outcome "refused";
        // without them, with 502 and outcome "unknown".
        ended = tally.refused != 0 ? "refused" : "unknown";
        return {tally.refused != 0 ? 409 : 502, std::move(body)};
    } catch (const DeviceBusy& e) {
        ended = "busy";
        return {503, errorBody(e.what())};
    }
}

}  // namespace ddhost::serve
