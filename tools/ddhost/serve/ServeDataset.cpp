// ServeHost: the device's configuration as a dataset file, for the browser to keep, and a file
// compared with the device.
#include <algorithm>
#include <map>

#include "session/Dataset.h"
#include "session/Language.h"
#include "session/MenuPlaces.h"
#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using namespace QBXHartComps;

Reply ServeHost::dataset() {
    HostLock lock(*this);
    const auto identity = link_ ? link_->identity() : std::nullopt;
    if (!identity) return {409, {{"error", "no device has been identified: there is no configuration to save"}}};
    session::Dataset d = session::captureDataset(host_, "en");
    d.component = session::DatasetComponent{information_->DeviceName(), information_->ManufacturerName(),
                                            information_->GetLocalVersion(), identity->manufacturer,
                                            identity->deviceType, identity->deviceRevision};
    auto text = [&](const char* name) {
        auto it = d.configuration.find(name);
        if (it == d.configuration.end()) it = d.snapshot.find(name);
        return it == d.snapshot.end() ? std::string() : it->second.text;
    };
    d.device.deviceId = text("device_id");
    d.device.tag = text("tag");
    d.device.when = session::utcNow();
    d.device.host = "ddhost serve";
    return {200, session::datasetJson(d)};
}

Reply ServeHost::compareDataset(const std::string& file, const std::string& language) {
    HostLock lock(*this);
    const auto identity = link_ ? link_->identity() : std::nullopt;
    if (!identity) return {409, {{"error", "no device has been identified: there is nothing to compare with"}}};
    session::DatasetComponent expected;
    expected.manufacturerId = identity->manufacturer;
    expected.deviceType = identity->deviceType;
    session::Dataset wanted;
    try {
        wanted = session::parseDataset(file, expected);
    } catch (const session::DatasetError& e) {
        return {422, {{"error", e.what()}}};
    }
    const session::Dataset current = session::captureDataset(host_, language);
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
    return {200, {{"differences", differences}}};
}

}  // namespace ddhost::serve
