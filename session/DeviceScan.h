#pragma once
// Who answers on a line (a HART-IP server, a serial port): the scan that `ddhost scan` prints and
// the page's device picker shows, each found device with what a front end needs to connect to it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "wire/HartDeviceUrl.h"
#include "wire/HartScan.h"

namespace session {

// The reply timeout of a scan unless the user chose one: a scan waits at many addresses where
// nothing may answer. Over HART-IP a server's answer; on a loop the time a device may take to
// start its reply once the request has crossed the line, and a USB modem's latency.
QBXHartComps::hart::HartIpTimeouts scanTimeouts(const QBXHartComps::hart::DeviceUrl& line,
                                                QBXHartComps::hart::HartIpTimeouts timeouts);

// Opens `line` and polls the addresses of `range` in order, each a progress step. Throws the
// link's LinkError when the line cannot be opened.
std::vector<QBXHartComps::hart::PolledDevice> scanLine(const QBXHartComps::hart::DeviceUrl& line,
                                                       const QBXHartComps::hart::HartIpTimeouts& timeouts,
                                                       QBXHartComps::hart::AddressRange range,
                                                       const QBXHartComps::hart::ProgressCallback& progress = {});

// "0x01E240"
std::string deviceIdText(std::uint32_t deviceId);

// {"manufacturer", "deviceType", "deviceRevision"}, numbers, for a front end to show in its language.
nlohmann::json identityJson(const QBXHartComps::hart::DeviceIdentity& identity);
// The same back; throws nlohmann::json::exception for anything else.
QBXHartComps::hart::DeviceIdentity identityFromJson(const nlohmann::json& identity);

// Which registered component describes a device; nullopt when none does.
using ComponentFor = std::function<std::optional<std::string>(const QBXHartComps::hart::DeviceIdentity&)>;

// A found device for a front end: {"pollingAddress", "tag" (null when it gave none), "identity"
// (identityJson; null for a device that answers but does not identify itself), "deviceId",
// "universalRevision", "component" (the registered component that describes it, or null),
// "described" (whether it is the device `described`), "url" and "address" (what connects to
// it), "subDevices": [{"index", "card", "channel", "tag", "identity", "deviceId",
// "universalRevision", "component", "described", "url", "address"}] for an I/O system}.
nlohmann::json foundDeviceJson(const QBXHartComps::hart::DeviceUrl& line, const QBXHartComps::hart::PolledDevice& device,
                               const ComponentFor& componentFor,
                               const std::optional<QBXHartComps::hart::DeviceIdentity>& described);

}  // namespace session
