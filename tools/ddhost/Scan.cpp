// ddhost --device URL scan: command 0 at every polling address, and who answers there; the
// sub-devices behind an I/O system.
#include <cstdio>
#include <stdexcept>
#include <ostream>

#include "wire/HartLineTime.h"
#include "wire/HartScan.h"
#include "tools/ddhost/Arguments.h"
#include "tools/ddhost/Device.h"
#include "tools/ddhost/DeviceRegistry.h"

namespace ddhost {

namespace {

// How long a scan waits at an address where nothing may answer, unless --timeout says otherwise:
// over HART-IP a server's answer; on a loop the time a device may take to start its reply once
// the request has crossed the line, and a USB modem's latency (the transport counts the request's
// own time on the line).
constexpr std::chrono::milliseconds scanReplyTimeout{100};
constexpr auto loopScanReplyTimeout = std::chrono::ceil<std::chrono::milliseconds>(
    QBXHartComps::hart::slaveTimeout + QBXHartComps::hart::interCharacterTimeout);

// "manufacturer 0x11, device type 0x0C, device revision 2, device id 0x01E240, universal revision 5:
// described by ..."
std::string identityText(const platform::Registry::Keys& keys, const QBXHartComps::hart::DeviceIdentity& identity,
                         std::uint32_t deviceId, std::uint8_t universalRevision) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%06X", deviceId);
    auto component = componentFor(keys, identity);
    return identity.text() + ", device id " + id + ", universal revision " + std::to_string(universalRevision) + ": " +
           (component ? "described by " + *component : "no registered component describes it");
}

}  // namespace

int runScan(Context& context, const Args& args) {
    QBXHartComps::hart::AddressRange range;
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (auto text = optionValue(args, at, "--addresses")) {
            try {
                range = QBXHartComps::hart::parseAddressRange(*text);
            } catch (const std::invalid_argument& e) {
                throw Failure(ExitUsage, std::string("scan: --addresses ") + e.what());
            }
        } else {
            throw Failure(ExitUsage, "scan: unexpected argument " + args[at]);
        }
    }
    // A registry that cannot be read only means that no component can be named.
    platform::Registry::Keys keys;
    try {
        keys = readRegistry(context.registry);
    } catch (const Failure&) {
    }
    QBXHartComps::hart::HartIpTimeouts timeouts = context.timeouts;
    if (!context.timeoutGiven) timeouts.reply = context.device->serial() ? loopScanReplyTimeout : scanReplyTimeout;

    std::vector<QBXHartComps::hart::PolledDevice> found;
    try {
        std::unique_ptr<QBXHartComps::hart::Transport> transport = QBXHartComps::hart::openTransport(*context.device, timeouts);
        ProgressLine line("ddhost: scan");
        QBXHartComps::hart::ProgressCallback progress;
        if (context.progress) progress = [&](const QBXHartComps::hart::Progress& p) { line(p); };
        found = QBXHartComps::hart::scan(*transport, range, progress);
    } catch (const QBXHartComps::hart::LinkError& e) {
        throw DeviceConnection::deviceFailure(e);
    }
    for (const auto& device : found) {
        context.out << "polling address " << int(device.pollingAddress) << ": ";
        if (device.identity == QBXHartComps::hart::DeviceIdentity{}) {
            context.out << "answers, but does not identify itself\n";
            continue;
        }
        if (device.tag) context.out << "tag " << *device.tag << ", ";
        context.out << identityText(keys, device.identity, device.deviceId, device.universalRevision) << "\n";
        if (!device.subDevices) continue;
        for (const auto& sub : *device.subDevices) {
            context.out << "  sub-device " << sub.index << " (card " << int(sub.card) << ", channel " << int(sub.channel)
                        << "): tag " << sub.tag << ", " << identityText(keys, sub.identity, sub.deviceId, sub.universalRevision)
                        << "\n";
        }
        context.out << "  " << device.subDevices->size() << " sub-devices behind the I/O system at polling address "
                    << int(device.pollingAddress) << " (?sub=N in the URL reaches one)\n";
    }
    context.out << found.size() << (found.size() == 1 ? " device answers" : " devices answer")
                << " at polling addresses " << int(range.first) << " to " << int(range.last) << "\n";
    return ExitOk;
}

}  // namespace ddhost
