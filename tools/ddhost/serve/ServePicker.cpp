// ServeHost: the device picker. Scans a line, connects to a device found on it (as --device does
// at the start), lets it go again, and keeps the devices connected to as the recent ones.
#include <stdexcept>

#include "session/DeviceScan.h"
#include "session/RecentDevices.h"
#include "session/Timestamps.h"
#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using nlohmann::json;

namespace {

constexpr const char* noPicker = "this server has no device picker";

// The state in which the live tree has a device, or is getting one.
bool hasDevice(const std::string& state) { return state != "none" && state != "failed"; }

}  // namespace

void ServeHost::devicePicking(DevicePicking picking) {
    std::lock_guard lock(connectionMutex_);
    picking_ = std::move(picking);
}

Reply ServeHost::scan(const std::string& url, const std::string& addresses) {
    if (!picking_) return {404, errorBody(noPicker)};
    hart::DeviceUrl line;
    hart::AddressRange range;
    try {
        line = hart::parseDeviceUrl(url);
        range = hart::parseAddressRange(addresses);
    } catch (const std::invalid_argument& e) {
        return {400, errorBody(e.what())};
    }
    std::unique_lock scanning(scanMutex_, std::try_to_lock);
    if (!scanning) return {409, errorBody("another scan is in progress")};
    {
        // A scan of the line the device is on would come between its exchanges.
        std::lock_guard lock(connectionMutex_);
        if (hasDevice(connectionState_)) return {409, errorBody("disconnect " + connection_ + " before a scan")};
    }
    const hart::HartIpTimeouts timeouts =
        picking_->timeoutGiven ? picking_->timeouts : session::scanTimeouts(line, picking_->timeouts);
    json devices = json::array();
    try {
        for (const hart::PolledDevice& found : session::scanLine(line, timeouts, range))
            devices.push_back(session::foundDeviceJson(line, found, picking_->link.componentFor, picking_->link.expected));
    } catch (const hart::LinkError& e) {
        return {502, errorBody(e.what())};
    }
    return {200, {{"devices", std::move(devices)}}};
}

Reply ServeHost::connectDevice(const std::string& url, std::int64_t address) {
    if (!picking_) return {404, errorBody(noPicker)};
    hart::DeviceUrl device;
    try {
        device = hart::parseDeviceUrl(url);
    } catch (const std::invalid_argument& e) {
        return {400, errorBody(e.what())};
    }
    if (address < 0 || address > 63) return {400, errorBody("address must be a polling address from 0 to 63")};
    {
        std::lock_guard lock(connectionMutex_);
        if (hasDevice(connectionState_)) return {409, errorBody("disconnect " + connection_ + " first")};
        connectionState_ = "connecting";
        connection_ = device.text();
        connectionError_.clear();
        progress_ = {};
    }
    // The last connect from the picker has ended: its state was "failed" or it was disconnected.
    if (connector_.joinable()) connector_.join();
    connector_ = std::thread([this, device, address] { connectPicked(device, static_cast<std::uint8_t>(address)); });
    return {202, connection().body};
}

void ServeHost::connectPicked(const hart::DeviceUrl& url, std::uint8_t address) {
    hart::LinkOptions options = picking_->link;
    options.pollingAddress = address;
    options.tag.reset();
    // Remembered before the state says "online", so that a picker opened then offers it.
    auto remember = [&] {
        if (!picking_->recentFile) return;
        session::RecentDevice recent{url.text(), address, std::nullopt, {}, session::utcNow()};
        {
            HostLock lock(*this);
            if (const auto identity = link_->identity()) recent.identity = *identity;
            const std::string tag = variableEntry(*live_, "tag", "en").value("text", "");
            if (!tag.empty()) recent.tag = tag;
        }
        try {
            session::rememberDevice(*picking_->recentFile, recent);
        } catch (const std::exception& e) {
            log_.add({{"kind", "device-error"}, {"variable", "recent devices"}, {"error", e.what()}});
        }
    };
    try {
        attachDevice(std::make_shared<hart::DeviceLink>(host_, hart::openTransport(url, picking_->timeouts), options),
                     remember);
    } catch (const std::exception& e) {
        // The link's failures, and a device queue that stayed busy: nothing of the device was taken.
        std::lock_guard lock(connectionMutex_);
        connectionState_ = "failed";
        connectionError_ = e.what();
    }
}

Reply ServeHost::disconnectDevice() {
    {
        std::lock_guard lock(connectionMutex_);
        if (connectionState_ == "connecting" || connectionState_ == "uploading")
            return {409, errorBody("the device is being connected; disconnect once its values are read")};
        if (!hasDevice(connectionState_)) return {409, errorBody("no device is connected")};
    }
    // A device let go never stays at a fixed loop current: a loop test is left first.
    if (Reply ended = endLoopTest("the device is disconnected"); ended.status != 200) return ended;
    std::shared_ptr<hart::DeviceLink> gone;
    try {
        // After the operation in progress: nothing comes between a write or a run and its device.
        DeviceQueue::Turn turn = device_.user();
        HostLock lock(*this);
        gone = std::move(link_);
        gone->setConnectionListener(nullptr);
        gone->setAroundWire(nullptr);
        logged_->target(nullptr);
        live_->device = false;
        live_->states.allStale();
        statusError_.reset();
    } catch (const DeviceBusy& e) {
        return {503, errorBody(e.what())};
    }
    {
        std::lock_guard lock(connectionMutex_);
        connectionState_ = "none";
        connection_.clear();
    }
    // The session ends here, with no lock held: closing it may wait for the device.
    gone.reset();
    return {200, connection().body};
}

Reply ServeHost::recentDevices() {
    json devices = json::array();
    if (!picking_ || !picking_->recentFile) return {200, {{"devices", devices}}};
    try {
        for (const session::RecentDevice& d : session::readRecentDevices(*picking_->recentFile))
            devices.push_back(session::recentDeviceJson(d));
    } catch (const std::runtime_error& e) {
        return {200, {{"devices", devices}, {"error", e.what()}}};
    }
    return {200, {{"devices", std::move(devices)}}};
}

}  // namespace ddhost::serve
