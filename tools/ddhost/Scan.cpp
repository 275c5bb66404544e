// ddhost --device URL scan: command 0 at every polling address, and who answers there.
#include <cstdio>
#include <ostream>

#include "wire/HartScan.h"
#include "tools/ddhost/Device.h"
#include "tools/ddhost/DeviceRegistry.h"

namespace ddhost {

namespace {

// How long a scan waits at an address where nothing may answer, unless --timeout says otherwise.
constexpr std::chrono::milliseconds scanReplyTimeout{100};

std::string describedBy(const platform::Registry::Keys& keys, const QBXHartComps::hart::DeviceIdentity& identity) {
    auto component = componentFor(keys, identity);
    return component ? "described by " + *component : "no registered component describes it";
}

}  // namespace

int runScan(Context& context, const Args& args) {
    if (!args.empty()) throw Failure(ExitUsage, "scan: unexpected argument " + args[0]);
    // A registry that cannot be read only means that no component can be named.
    platform::Registry::Keys keys;
    try {
        keys = readRegistry(context.registry);
    } catch (const Failure&) {
    }
    QBXHartComps::hart::HartIpTimeouts timeouts = context.timeouts;
    if (!context.timeoutGiven) timeouts.reply = scanReplyTimeout;

    std::vector<QBXHartComps::hart::PolledDevice> found;
    try {
        std::unique_ptr<QBXHartComps::hart::Transport> transport = QBXHartComps::hart::openTransport(*context.device, timeouts);
        ProgressLine line("ddhost: scan");
        QBXHartComps::hart::ProgressCallback progress;
        if (context.progress) progress = [&](const QBXHartComps::hart::Progress& p) { line(p); };
        found = QBXHartComps::hart::scan(*transport, progress);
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
        char id[16];
        std::snprintf(id, sizeof id, "0x%06X", device.deviceId);
        context.out << device.identity.text() << ", device id " << id << ", universal revision "
                    << int(device.universalRevision) << ": " << describedBy(keys, device.identity) << "\n";
    }
    context.out << found.size() << (found.size() == 1 ? " device answers" : " devices answer")
                << " at polling addresses 0 to 63\n";
    return ExitOk;
}

}  // namespace ddhost
