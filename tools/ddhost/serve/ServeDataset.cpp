// ServeHost: the device's configuration as a dataset file, for the browser to keep.
#include "session/Dataset.h"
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

}  // namespace ddhost::serve
