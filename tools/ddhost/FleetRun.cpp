// ddhost fleet run --plant FILE [--engine URL] [--seconds N]: the fleet's worker (fleet/Worker.h)
// with this component as the reader of the devices it describes.
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <iostream>
#include <thread>

#include "session/Timestamps.h"
#include "fleet/Worker.h"
#include "session/DeviceHealth.h"
#include "tools/ddhost/Datasets.h"
#include "tools/ddhost/Device.h"
#include "tools/ddhost/DeviceRegistry.h"

namespace ddhost {

namespace {

namespace hart = QBXHartComps::hart;

// HART command numbers sent to each device in read: 48 first, then 3.
constexpr QBXHartComps::Int16 readDynamicVariables = 3, readAdditionalStatus = 48;
// Tested in the device status byte of both replies; either one having it set marks the reading as
// configuration changed.
constexpr std::uint8_t configurationChangedBit = 0x40;

// Set by the signal handler and by the --seconds timer thread, and read by the worker through the
// reference run receives.
std::atomic<bool> stopRequested{false};
extern "C" void requestStop(int) { stopRequested = true; }

// The line's transport lent to one device's link: the line stays open when the link ends.
class LentTransport final : public hart::Transport {
public:
    // Holds only a reference and forwards every exchange to it; the line must outlive the link
    // that borrows it.
    explicit LentTransport(hart::Transport& line) : line_(line) {}
    hart::Bytes exchange(const hart::Bytes& request) override { return line_.exchange(request); }

private:
    hart::Transport& line_;
};

// One line thread's session of the component, reused for each device on the line: the values a
// cycle records are only those its own replies set.
class ComponentReader final : public fleet::DeviceReader {
public:
    // The session is built with empty options, and its call recording is turned off before any
    // device is read.
    explicit ComponentReader(const Context& context)
        : context_(context), session_(context, {}), options_(linkOptions(context)) {
        session_.host().record(false);
    }

    // Only a device whose identity equals the one taken from the link options is read by this
    // reader.
    bool describes(const hart::DeviceIdentity& identity) override { return identity == options_.expected; }

    fleet::DeviceReading read(hart::Transport& line, const hart::PolledDevice& device, bool withConfiguration) override {
        QBXHartComps::memory::Host& host = session_.host();
        // Status bits of the device before are not this device's.
        host.setValue(std::string(session::deviceStatusVariable), QBXHartComps::Variant());
        // The additional status variables are cleared the same way, since one host session serves
        // every device on the line.
        for (const std::string& name : session::additionalStatusVariables()) host.setValue(name, QBXHartComps::Variant());
        // A per-call copy, so the polling address set here never changes options_ for the next
        // device.
        hart::LinkOptions options = options_;
        options.pollingAddress = device.pollingAddress;
        hart::DeviceLink link(host, std::make_unique<LentTransport>(line), options);
        // The order is identify, then additional status, then dynamic variables; the health
        // category is computed from the host only after both replies.
        link.identify();
        hart::Exchange status = link.send(readAdditionalStatus);
        hart::Exchange dynamic = link.send(readDynamicVariables);
        fleet::DeviceReading reading;
        reading.category = std::string(session::ne107Name(session::deviceHealth(host).category));
        reading.configurationChanged = (dynamic.deviceStatus & configurationChangedBit) != 0 ||
                                       (status.deviceStatus & configurationChangedBit) != 0;
        std::string now = session::utcNow();
        session::Dataset captured = session::captureDataset(host, "en");
        // Looks a name up in the snapshot first and then in the configuration, returning the first
        // match or null.
        auto held = [&](const std::string& name) -> const session::DatasetValue* {
            for (const auto* values : {&captured.snapshot, &captured.configuration}) {
                if (auto found = values->find(name); found != values->end()) return &found->second;
            }
            return nullptr;
        };
        // Only variables the dynamic-variables reply updated are recorded, each marked good, from
        // the device, with one shared timestamp; an updated name absent from both parts of the
        // dataset is skipped.
        for (const std::string& name : dynamic.updated) {
            if (const session::DatasetValue* v = held(name)) reading.values.push_back({name, v->value.dump(), v->unit, "good", "device", now});
        }
        if (withConfiguration) {
            // The upload runs before the second capture, so the configuration dataset holds what
            // the upload set, unlike captured above.
            link.upload();
            session::Dataset dataset = session::captureDataset(host, "en");
            dataset.component = componentIdentity(context_, session_);
            dataset.device.deviceId = fleet::fleetDeviceId(device);
            dataset.device.tag = device.tag.value_or("");
            dataset.device.when = now;
            reading.configuration = std::move(dataset);
        }
        return reading;
    }

private:
    const Context& context_;
    Session session_;
    hart::LinkOptions options_;
};

std::string workerName() {
    // The buffer starts zeroed and gethostname may fill at most 255 bytes, so a terminator remains
    // even if the name is cut; the result has the form host:pid.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return std::string(host) + ":" + std::to_string(::getpid());
}

}  // namespace

int runFleetWorker(Context& context, const Args& args, const std::string& engineUrl) {
    std::optional<std::filesystem::path> plantFile;
    std::optional<int> seconds;
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (auto file = optionValue(args, at, "--plant")) {
            plantFile = *file;
        } else if (auto n = optionValue(args, at, "--seconds")) {
            int v = 0;
            // The whole text must be a number of at least 1: "30" passes, while "30s", "" and "0"
            // are usage failures.
            auto [end, ec] = std::from_chars(n->data(), n->data() + n->size(), v);
            if (n->empty() || ec != std::errc() || end != n->data() + n->size() || v < 1) {
                throw Failure(ExitUsage, "fleet run: --seconds " + *n + ": expected a whole number of seconds, 1 or more");
            }
            seconds = v;
        } else {
            throw Failure(ExitUsage, "fleet run: unexpected argument " + args[at]);
        }
    }
    if (!plantFile) throw Failure(ExitUsage, "fleet run: --plant FILE is needed");
    fleet::Plant plant;
    try {
        // A PlantError from reading the file becomes a usage failure.
        plant = fleet::readPlant(*plantFile);
    } catch (const fleet::PlantError& e) {
        throw Failure(ExitUsage, std::string("fleet run: ") + e.what());
    }
    linkOptions(context);  // the registration names the device it describes, or this fails now
    fleet::WorkerOptions options;
    options.engineUrl = engineUrl;
    options.worker = workerName();
    options.queueFolder = fleet::fleetStateFolder() / "fleet-queue";
    // Timeouts are passed on only when given on the command line; otherwise options.timeouts is
    // left as constructed.
    if (context.timeoutGiven) options.timeouts = context.timeouts;
    // The factory builds a fresh ComponentReader on each call, each with its own Session, all
    // sharing context.
    fleet::Worker worker(std::move(plant), options, [&context] { return std::make_unique<ComponentReader>(context); });

    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    std::thread timer;
    if (seconds) {
        // Polls every 50 ms so a signal ends the thread promptly, and sets the stop flag itself
        // once the seconds have passed.
        timer = std::thread([&] {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(*seconds);
            while (!stopRequested && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stopRequested = true;
        });
    }
    std::cerr << "ddhost fleet: worker " << options.worker << " on " << engineUrl << "\n";
    worker.run(stopRequested);
    // Joined after run returns, since the thread reads seconds and the stop flag by reference.
    if (timer.joinable()) timer.join();
    const fleet::WorkerCounts& counts = worker.counts();
    context.out << "device cycles recorded: " << counts.cycles << ", failed on the wire: " << counts.failures
                << ", refused (lease lost): " << counts.refused << "\n";
    return ExitOk;
}

}  // namespace ddhost
