/*
 * Runs one thread per plant line, each polling its line's HART addresses and writing each device's
 * cycle to the store under a lease on that line. Each thread keeps its own engine, store, lease,
 * transport, reader and per-address memory; only counts_ and the options are shared. When the
 * store is unreachable but a lease is held, polling goes on and cycles are pushed to an on-disk
 * RecordQueue; once the store is back they are delivered first under a fresh lease, or dropped if
 * another worker owned the line in between. A lost lease drops the transport, so two workers never
 * poll one line.
 */
#include "fleet/Worker.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <thread>

#include "fleet/Drift.h"
#include "fleet/RecordQueue.h"
#include "session/Timestamps.h"
#include "wire/HartDeviceUrl.h"

namespace fleet {

namespace hart = QBXHartComps::hart;

namespace {

// Waits `pause`, or less when `stop` is set meanwhile.
void pauseUnlessStopped(std::chrono::milliseconds pause, const std::atomic<bool>& stop) {
    // Sleeps in 50 ms steps, so a stop is seen within about 50 ms and the wait may run up to 50 ms
    // past pause.
    auto until = std::chrono::steady_clock::now() + pause;
    while (!stop && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// What the worker keeps of a device between its cycles.
struct DeviceMemory {
    // Cycles since the configuration was last read; raised only when no other reason already calls
    // for a read.
    int cyclesSinceConfiguration = 0;
    bool configurationRead = false;
    // Set from the reading, so a change the device reports forces a configuration read in the next
    // cycle.
    bool configurationChanged = false;
    bool drift = false;
    std::string driftSeen;  // the differing values last reported, so that one drift is one finding
    std::string approved;   // the approved dataset last looked up; empty: none
};

}  // namespace

// Ten hex digits: the manufacturer's low 6 bits, the device type, and the low 24 bits of the
// device id, e.g. 0x26, 0x05, 0x123456 give "2605123456".
std::string fleetDeviceId(const hart::PolledDevice& device) {
    char id[16];
    std::snprintf(id, sizeof id, "%02X%02X%06X", device.identity.manufacturer & 0x3Fu,
                  static_cast<unsigned>(device.identity.deviceType), device.deviceId & 0xFFFFFFu);
    return id;
}

Worker::Worker(Plant plant, WorkerOptions options, ReaderFactory readers)
    : plant_(std::move(plant)), options_(std::move(options)), readers_(std::move(readers)) {}

void Worker::run(const std::atomic<bool>& stop) {
    std::vector<std::thread> threads;
    // Each thread keeps a reference into plant_.lines, so the plant must not change while run is
    // going; run returns only after every thread has seen stop.
    for (const PlantLine& line : plant_.lines) threads.emplace_back([this, &line, &stop] { watchLine(line, stop); });
    for (std::thread& t : threads) t.join();
}

void Worker::watchLine(const PlantLine& line, const std::atomic<bool>& stop) {
    const auto retry = std::chrono::milliseconds(1000);
    std::unique_ptr<Engine> engine;
    std::optional<Store> store;
    std::optional<Lease> lease;
    std::unique_ptr<hart::Transport> transport;
    std::unique_ptr<DeviceReader> reader;
    std::map<std::uint8_t, DeviceMemory> memory;
    std::int64_t sequence = 0;
    auto report = [&](const std::string& text) { std::cerr << "ddhost fleet: " << line.name << ": " << text << "\n"; };
    RecordQueue queue(options_.queueFolder, line.name);
    auto loseLine = [&] {
        // The epoch is reported before the lease is reset, since lease is empty afterwards.
        ++counts_.refused;
        report("the line is no longer this worker's (lease " + std::to_string(lease->epoch) + "); standing by");
        lease.reset();
        transport.reset();  // never a second master on the loop
    };
    // The store back: the queued records go first, under a new lease that directly follows theirs;
    // when another worker owned the line in between, they are dropped.
    auto deliverQueue = [&] {
        auto waiting = queue.records();
        if (waiting.empty()) return;
        // A null lease here means another worker holds the line, and every waiting record is then
        // dropped below.
        if (!lease) lease = store->acquire(line.name, options_.worker);
        std::int64_t delivered = 0;
        for (const auto& [epoch, record] : waiting) {
            // A record is kept only if its epoch is the lease's or the one before it: records
            // queued under 7 are delivered under 8, but under 9 another worker held 8 meanwhile.
            if (!lease || (epoch + 1 != lease->epoch && epoch != lease->epoch)) continue;
            // A refusal means the lease was lost; the remaining records count as dropped.
            if (!store->record(*lease, record)) break;
            ++delivered;
        }
        counts_.delivered += delivered;
        counts_.dropped += static_cast<std::int64_t>(waiting.size()) - delivered;
        if (delivered < static_cast<std::int64_t>(waiting.size())) {
            report(std::to_string(waiting.size() - static_cast<std::size_t>(delivered)) +
                   " records kept while the store was away dropped: another worker owned the line meanwhile");
        }
        // The queue is cleared whether its records were delivered or dropped, so none is offered
        // twice.
        queue.clear();
    };

    while (!stop) {
        try {
            if (!store) {
                try {
                    engine = openEngine(options_.engineUrl);
                    store.emplace(*engine);
                    store->registerLine({line.name, line.url, line.addresses, line.area});
                } catch (const EngineError&) {
                    store.reset();
                    engine.reset();
                    // With no lease the error goes to the outer handler, which waits and retries;
                    // with one, polling goes on without a store.
                    if (!lease) throw;
                    // the line is still being polled under the lease it had; its records wait on disk
                }
                if (store && !queue.empty()) {
                    lease.reset();  // the connection that held it is gone: taken again, with a new epoch
                    deliverQueue();
                }
            }
            // Reached without a store only while a lease is still held from before the store went
            // away.
            if (!lease) {
                lease = store->acquire(line.name, options_.worker);
                if (!lease) {  // another worker owns it: stand by
                    pauseUnlessStopped(retry, stop);
                    continue;
                }
                // A new lease forgets each device's history, so every described device has its
                // configuration read in its first cycle.
                memory.clear();
            }
            // The transport is opened only once a lease is held, so the loop is never polled by a
            // worker that does not own it.
            if (!transport) transport = hart::openTransport(hart::parseDeviceUrl(line.url), options_.timeouts);
            if (!reader) reader = readers_();

            for (std::uint8_t address : line.pollingAddresses) {
                if (stop || !lease) break;
                std::optional<hart::PolledDevice> polled = hart::poll(*transport, address);
                // No reply, or an all-zero identity, is treated as no device at that address.
                if (!polled || polled->identity == hart::DeviceIdentity{}) continue;
                DeviceMemory& known = memory[address];
                CycleRecord cycle;
                DeviceRecord& d = cycle.device;
                d.deviceId = fleetDeviceId(*polled);
                d.line = line.name;
                d.address = address;
                d.tag = polled->tag.value_or("");
                d.area = line.area;
                d.manufacturer = polled->identity.manufacturer;
                d.deviceType = polled->identity.deviceType;
                d.deviceRevision = polled->identity.deviceRevision;
                d.described = reader->describes(polled->identity);
                d.lastSeen = session::utcNow();
                if (d.described) {
                    // Short-circuit order matters: the counter rises only when no earlier reason
                    // applies; with configurationEvery 10 the tenth such cycle reads it and resets
                    // the counter to 0.
                    bool withConfiguration = !known.configurationRead || known.configurationChanged ||
                                             ++known.cyclesSinceConfiguration >= options_.configurationEvery;
                    DeviceReading reading;
                    try {
                        reading = reader->read(*transport, *polled, withConfiguration);
                    } catch (const hart::TransportError&) {
                        // Rethrown to the outer handlers instead of being counted as one device's
                        // failure.
                        throw;  // the line itself: opened again below
                    } catch (const hart::LinkError& e) {
                        // One device failing to answer is counted and skipped; the other addresses
                        // are still polled this cycle.
                        ++counts_.failures;
                        report(d.deviceId + " at " + std::to_string(address) + ": " + e.what());
                        continue;
                    }
                    d.category = reading.category;
                    d.lastSeen = session::utcNow();
                    cycle.values = std::move(reading.values);
                    known.configurationChanged = reading.configurationChanged;
                    if (reading.configuration) {
                        known.configurationRead = true;
                        known.cyclesSinceConfiguration = 0;
                        std::string content = session::datasetJson(*reading.configuration).dump();
                        cycle.configuration = Configuration{d.deviceId, content, contentHash(content), d.lastSeen, ""};
                        // Without a store the approval found earlier is reused, so drift is still
                        // judged while offline.
                        if (store) {  // else the approval known before the store went away
                            auto approved = store->approval(d.deviceId);
                            known.approved = approved ? approved->dataset : "";
                        }
                        std::optional<nlohmann::json> drift;
                        if (!known.approved.empty()) drift = configurationDrift(known.approved, *reading.configuration);
                        known.drift = drift.has_value();
                        std::string seen = drift ? drift->dump() : "";
                        // A finding is added only when the drift differs from the last one
                        // reported, so a lasting drift gives one finding, not one per cycle.
                        if (drift && seen != known.driftSeen) {
                            // The key joins worker, line, epoch and a per-thread sequence, so each
                            // finding gets its own key within this thread's run.
                            cycle.findings.push_back({options_.worker + "/" + line.name + "/" + std::to_string(lease->epoch) + "/" +
                                                          std::to_string(++sequence),
                                                      d.deviceId, "drift", seen, d.lastSeen});
                        }
                        known.driftSeen = seen;
                    }
                    d.drift = known.drift;
                }
                // Once anything is queued, later cycles queue too, so records reach the store in
                // the order they were taken.
                if (!queue.empty() || !store) {  // the store is away: later records wait behind the earlier ones
                    queue.push(lease->epoch, cycle);
                    ++counts_.queued;
                    continue;
                }
                bool recorded = false;
                try {
                    recorded = store->record(*lease, cycle);
                } catch (const EngineError& e) {
                    // Only a lost connection is handled here: the cycle waits on disk and polling
                    // continues under the same lease.
                    if (!e.connectionLost()) throw;
                    report(std::string("the store is away, records wait on disk: ") + e.what());
                    queue.push(lease->epoch, cycle);
                    ++counts_.queued;
                    store.reset();
                    engine.reset();
                    continue;
                }
                if (recorded) {
                    ++counts_.cycles;
                } else {
                    // The store refused the epoch: another worker now owns the line.
                    loseLine();
                }
            }
            // The pause between full passes over the line's addresses.
            pauseUnlessStopped(options_.cyclePause, stop);
        } catch (const hart::LinkError& e) {
            report(std::string("the line: ") + e.what());
            // Only the transport is dropped; the lease is kept and the line reopened on the next
            // pass.
            transport.reset();
            pauseUnlessStopped(retry, stop);
        } catch (const EngineError& e) {
            report(std::string("the store: ") + e.what());
            store.reset();
            engine.reset();
            // With nothing queued the lease and transport are given up; with records waiting, the
            // lease is kept so polling can go on while they wait on disk.
            if (queue.empty()) {
                lease.reset();
                transport.reset();
            }
            pauseUnlessStopped(retry, stop);
        } catch (const session::DatasetError& e) {
            report(std::string("an approved dataset: ") + e.what());
            // The thread keeps its lease, memory and transport and retries the cycle after the
            // pause.
            pauseUnlessStopped(retry, stop);
        }
    }
    // The lease is released only when the store is reachable; otherwise it goes with the lost
    // connection.
    if (store && lease) {
        try {
            store->release(*lease);
        } catch (const EngineError&) {
            // the engine is gone, and the lease with the connection
        }
    }
}

}  // namespace fleet
