// ServeHost: the device behind the live host, connected while the server already listens, and
// the state of that connection for the page.
#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using nlohmann::json;

void ServeHost::connectionState(std::string state) {
    std::lock_guard lock(connectionMutex_);
    connectionState_ = std::move(state);
}

void ServeHost::connecting() {
    // The device is the upload's from now on: writes and runs wait for it, and then go to the device.
    connectingTurn_.emplace(device_.user());
    connectionState("connecting");
}

void ServeHost::attachDevice(std::shared_ptr<hart::DeviceLink> link, const std::function<void()>& uploaded) {
    link->setProgress([this](const hart::Progress& progress) {
        std::lock_guard lock(connectionMutex_);
        connectionState_ = "uploading";
        progress_ = progress;
    });
    {
        DeviceQueue::Turn turn = connectingTurn_ ? std::move(*connectingTurn_) : device_.user();
        connectingTurn_.reset();
        HostLock lock(*this);
        releaseHostOnTheWire(*link);
        // The page starts from the device's values, and a write carries the ones that go along
        // with it (the unit of a matrix parameter, the texts of a tag).
        // Recorded from the link's whole log: the identity exchange's values (device id, revisions)
        // came from the device too.
        link->upload();
        live_->states.record(host_, link->log());
        logged_->target(link);
        link_ = link;
        live_->device = true;
    }
    link->setProgress(nullptr);
    if (uploaded) uploaded();
    connectionState("online");
    link->setConnectionListener([this](hart::ConnectionState state) {
        // What the host holds of a device it lost contact with may have changed since.
        if (state != hart::ConnectionState::Online) live_->states.allStale();
        connectionState(hart::connectionStateName(state));
    });
}

Reply ServeHost::connection() {
    std::lock_guard lock(connectionMutex_);
    json body = {{"state", connectionState_},
                 {"connection", connection_},
                 {"progress", {{"done", progress_.done}, {"total", progress_.total}, {"text", progress_.text}}},
                 {"picker", picking_.has_value()}};
    if (connectionState_ == "failed") body["error"] = connectionError_;
    return {200, std::move(body)};
}

}  // namespace ddhost::serve
