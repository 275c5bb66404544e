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

// The live host's configuration as a dataset of the device `identity` names. The live values
// came from the device at times the host does not keep.
session::Dataset liveDataset(QBXHartComps::memory::Host& host, IKernelInformation& information,
                             const hart::DeviceIdentity& identity, const std::string& language) {
    session::Dataset d = session::captureDataset(host, language, "device");
    d.component = session::DatasetComponent{information.DeviceName(), information.ManufacturerName(),
                                            information.GetLocalVersion(), identity.manufacturer,
                                            identity.deviceType, identity.deviceRevision};
    d.device.manufacturerId = identity.manufacturer;
    d.device.deviceType = identity.deviceType;
    d.device.deviceRevision = identity.deviceRevision;
    auto text = [&](const char* name) {
        auto it = d.configuration.find(name);
        if (it == d.configuration.end()) it = d.snapshot.find(name);
        return it == d.snapshot.end() ? std::string() : it->second.text;
    };
    d.device.deviceId = text("device_id");
    d.device.tag = text("tag");
    return d;
}

std::string_view verdictName(session::IdentityVerdict verdict) {
    switch (verdict) {
        case session::IdentityVerdict::Same: return "same";
        case session::IdentityVerdict::Noted: return "noted";
        case session::IdentityVerdict::OtherDevice: return "otherDevice";
        case session::IdentityVerdict::Refused: return "refused";
    }
    return "refused";
}

// Keeps the configuration values of an offline host while a file's values stand in it, and puts
// them back when it goes out of scope.
class KeptValues {
public:
    explicit KeptValues(QBXHartComps::memory::Host& host) : host_(host) {
        for (const session::ConfigurationVariable& c : session::configurationVariables(host))
            values_.emplace_back(c.name, host.value(c.name));
    }
    ~KeptValues() {
        for (const auto& [name, value] : values_) host_.setValue(name, value);
    }
    KeptValues(const KeptValues&) = delete;
    KeptValues& operator=(const KeptValues&) = delete;

private:
    QBXHartComps::memory::Host& host_;
    std::vector<std::pair<std::string, platform::Variant>> values_;
};

}  // namespace

Reply ServeHost::dataset() {
    HostLock lock(*this);
    const auto identity = link_ ? link_->identity() : std::nullopt;
    if (!identity) return {409, {{"error", "no device has been identified: there is no configuration to save"}}};
    session::Dataset d = liveDataset(host_, *information_, *identity, "en");
    d.device.when = session::utcNow();
    d.device.host = "ddhost serve";
    return {200, session::datasetJson(d)};
}

Reply ServeHost::compareDataset(const std::string& file, const std::string& language) {
    HostLock lock(*this);
    const auto identity = link_ ? link_->identity() : std::nullopt;
    if (!identity) return {409, {{"error", "no device has been identified: there is nothing to compare with"}}};
    Values* fileValues = valuesOf(Dataset::Offline);
    if (!fileValues) return {409, {{"error", "this server keeps no host to check a file in"}}};
    session::DatasetComponent expected;
    expected.manufacturerId = identity->manufacturer;
    expected.deviceType = identity->deviceType;
    expected.deviceRevision = identity->deviceRevision;
    session::Dataset wanted;
    try {
        wanted = session::parseDataset(file, expected);
    } catch (const session::DatasetError& e) {
        return {422, {{"error", e.what()}}};
    }
    const session::Dataset current = liveDataset(host_, *information_, *identity, language);
    const session::IdentityCheck sameDevice = session::compareIdentity(wanted.device, current.device);
    // Planned in the file's own context, in the offline host, whose values are kept meanwhile.
    session::DownloadPlan plan;
    try {
        QBXHartComps::memory::Host& context = fileValues->host;
        context.makeCurrent();
        KeptValues kept(context);
        plan = session::planDownload(context, wanted, current, language);
    } catch (const session::DatasetError& e) {
        host_.makeCurrent();
        return {422, {{"error", e.what()}}};
    }
    host_.makeCurrent();
    if (!plan.refused.empty()) {
        nlohmann::json refused = nlohmann::json::array();
        for (const auto& r : plan.refused) refused.push_back({{"name", r.name}, {"value", r.value}, {"message", r.message}});
        return {422, {{"error", std::to_string(plan.refused.size()) + " values the write policy refuses: " +
                                    session::refusalsText(plan.refused)},
                      {"refused", refused}}};
    }
    auto shown = [](const std::optional<session::DatasetValue>& v) -> nlohmann::json {
        if (!v) return nullptr;
        return v->unit.empty() ? v->text : v->text + " " + v->unit;
    };
    // In the order a download writes them: units before the values expressed in them.
    std::vector<session::DatasetDifference> found = session::compareDatasets(wanted, current);
    std::map<std::string, std::size_t> order;
    for (const session::ConfigurationVariable& c : session::configurationVariables(host_)) order.emplace(c.name, order.size());
    auto place = [&](const std::string& name) { return order.contains(name) ? order[name] : order.size(); };
    std::stable_sort(found.begin(), found.end(), [&](const auto& a, const auto& b) { return place(a.name) < place(b.name); });
    std::map<std::string, std::string> labels;
    for (session::DatasetDifference& d : found) {
        std::string& label = labels[d.name] = d.name;
        try {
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
                               {"file", shown(d.left)},
                               {"device", shown(d.right)},
                               {"value", d.left ? d.left->value : nlohmann::json()}});
    }
    nlohmann::json steps = nlohmann::json::array();
    for (const session::DownloadStep& step : plan.steps) {
        steps.push_back({{"name", step.variable.name},
                         {"label", step.label},
                         {"value", step.wanted.value},
                         {"file", shown(step.wanted)},
                         {"device", shown(step.now.value.is_null() ? std::nullopt : std::optional(step.now))},
                         {"unitChangedBy", step.unitChangedBy}});
    }
    return {200, {{"differences", differences},
                  {"identity", {{"verdict", verdictName(sameDevice.verdict)}, {"differences", sameDevice.differences}}},
                  {"plan", steps}}};
}

}  // namespace ddhost::serve
