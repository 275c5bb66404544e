// The fleet's worker: the plant file, a device that no component describes, records kept on disk
// while the store is away, the cycle of a described device with its NE 107 category, drift after a
// second master's write, and a line owned again when its worker is killed.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "ddhost_support.h"
#include "ddsim_support.h"
#include "fleet/Plant.h"
#include "session/Timestamps.h"
#include "fleet/Worker.h"
#include "postgres_support.h"

namespace {

using nlohmann::json;

// Parses a plant file of three lines, the first with every field given and the other two left to
// their defaults, and then checks that malformed plant files are refused.
TEST(FleetPlant, LinesWithTheirDefaultsAndWhatIsRefused) {
    fleet::Plant plant = fleet::parsePlant(R"({"lines": [
        {"name": "T-101 loop", "url": "serial:///dev/ttyUSB0", "addresses": "1,3,5-7,3", "area": "tank farm"},
        {"url": "serial:///dev/ttyUSB1"},
        {"url": "hart-ip://10.0.0.5:5094"}]})");
    ASSERT_EQ(plant.lines.size(), 3u);
    // The address list "1,3,5-7,3" expands the range 5-7 to 5, 6 and 7 and keeps the repeated 3
    // only once, giving 1, 3, 5, 6, 7.
    EXPECT_EQ(plant.lines[0].pollingAddresses, (std::vector<std::uint8_t>{1, 3, 5, 6, 7}));
    EXPECT_EQ(plant.lines[0].area, "tank farm");
    // A line given without a name is named by its URL.
    EXPECT_EQ(plant.lines[1].name, "serial:///dev/ttyUSB1");
    // A serial line without addresses is polled at 16 addresses by default.
    EXPECT_EQ(plant.lines[1].pollingAddresses.size(), 16u);
    // A HART-IP line without addresses is polled at address 0 alone.
    EXPECT_EQ(plant.lines[2].pollingAddresses, (std::vector<std::uint8_t>{0}));

    // In order: a top level with no lines object, a line without a url, a scheme that is not
    // accepted, a range reaching 64, a range written backwards, an empty item between commas, and
    // two lines sharing one URL.
    const char* refused[] = {
        "[]",
        R"({"lines": [{"name": "no url"}]})",
        R"({"lines": [{"url": "ftp://x"}]})",
        R"({"lines": [{"url": "hart-ip://10.0.0.5:5094", "addresses": "0-64"}]})",
        R"({"lines": [{"url": "hart-ip://10.0.0.5:5094", "addresses": "7-3"}]})",
        R"({"lines": [{"url": "hart-ip://10.0.0.5:5094", "addresses": "1,,2"}]})",
        R"({"lines": [{"url": "hart-ip://10.0.0.5:5094"}, {"url": "hart-ip://10.0.0.5:5094"}]})",
    };
    for (const char* text : refused) EXPECT_THROW(fleet::parsePlant(text), fleet::PlantError) << text;
}

// A reader that describes nothing, and counts what it is asked to read.
class DescribesNothing final : public fleet::DeviceReader {
public:
    // Holds the test's counter by reference, so the counter must outlive every reader that the
    // worker's factory makes.
    explicit DescribesNothing(std::atomic<int>& reads) : reads_(reads) {}
    // Answering false for every identity means the worker has no component that describes any
    // device it polls.
    bool describes(const QBXHartComps::hart::DeviceIdentity&) override { return false; }
    // Counts every call so the test can prove the worker never drove a device that no component
    // describes; the reading it returns is empty.
    fleet::DeviceReading read(QBXHartComps::hart::Transport&, const QBXHartComps::hart::PolledDevice&, bool) override {
        ++reads_;
        return {};
    }

private:
    std::atomic<int>& reads_;
};

// The worker runs on its own thread against the simulator and stops through the shared flag; the
// store is opened only after the thread has joined.
TEST(FleetWorker, ADeviceNoComponentDescribesIsListedAndNeverDriven) {
    ddsim_support::Simulator sim;
    shell_support::TempDir dir;
    std::string url = "sqlite:" + (dir / "fleet.db").string();
    std::atomic<int> reads{0};
    fleet::WorkerOptions options;
    options.engineUrl = url;
    options.worker = "test";
    // A short pause between cycles lets two cycles finish well within the wait below.
    options.cyclePause = std::chrono::milliseconds(100);
    options.queueFolder = dir / "queue";
    fleet::Worker worker(fleet::parsePlant(R"({"lines": [{"name": "sim", "url": ")" + sim.url() + R"("}]})"), options,
                         [&] { return std::make_unique<DescribesNothing>(reads); });
    std::atomic<bool> stop{false};
    std::thread running([&] { worker.run(stop); });
    // Polls for up to 200 × 50 ms, that is 10 s, for the second cycle.
    for (int i = 0; i < 200 && worker.counts().cycles < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    running.join();

    ASSERT_GE(worker.counts().cycles, 2);
    EXPECT_EQ(reads, 0) << "a device that no component describes was driven";
    // A new engine and store read what the worker recorded, not the worker's own connection.
    auto engine = fleet::openEngine(url);
    fleet::Store store(*engine);
    auto devices = store.devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_FALSE(devices[0].described);
    EXPECT_EQ(devices[0].line, "sim");
    // The identity from polling is still recorded for a device that is not described, including
    // its device revision of 2.
    EXPECT_EQ(devices[0].deviceRevision, 2);
    // With nothing describing the device, no category was read, so none is stored.
    EXPECT_TRUE(devices[0].category.empty());
    EXPECT_TRUE(store.values(devices[0].deviceId).empty());
}

// The store killed while the worker polls: the worker goes on, keeps its records on disk, and
// delivers them when the store is back, under a lease that directly follows its own.
TEST(FleetWorker, RecordsKeptOnDiskWhileTheStoreIsAwayAreDeliveredWhenItReturns) {
    // The PostgreSQL cluster is used so that the store can be killed and restarted under the
    // running worker.
    ddsim_support::Simulator sim;
    shell_support::TempDir dir;
    postgres_support::Cluster& cluster = postgres_support::cluster();
    const std::string url = postgres_support::freshDatabase();
    std::atomic<int> reads{0};
    fleet::WorkerOptions options;
    options.engineUrl = url;
    options.worker = "test";
    options.cyclePause = std::chrono::milliseconds(100);
    options.queueFolder = dir / "queue";
    fleet::Worker worker(fleet::parsePlant(R"({"lines": [{"name": "sim", "url": ")" + sim.url() + R"("}]})"), options,
                         [&] { return std::make_unique<DescribesNothing>(reads); });
    // Waits for up to 400 × 50 ms, that is 20 s, and returns done() once more at the end, so a
    // condition met during the last sleep still counts.
    auto waitFor = [](auto done) {
        for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    };
    std::atomic<bool> stop{false};
    std::thread running([&] { worker.run(stop); });
    // Each later wait runs only if the earlier step succeeded, because && stops at the first
    // false; the assertion below then reports all three flags together.
    bool recorded = waitFor([&] { return worker.counts().cycles >= 2; });
    cluster.kill();
    // Taken after the kill, so any lastSeen later than this was written by a cycle made while the
    // store was down.
    std::string killed = session::utcNow();
    // At least three records must be kept in the queue folder while the store is away.
    bool queued = recorded && waitFor([&] { return worker.counts().queued >= 3; });
    cluster.restart();
    // Delivery is complete once everything queued has been delivered and the queue folder holds no
    // files.
    bool delivered = queued && waitFor([&] { return worker.counts().delivered >= worker.counts().queued && std::filesystem::is_empty(dir / "queue"); });
    stop = true;
    running.join();

    ASSERT_TRUE(recorded && queued && delivered) << "cycles " << worker.counts().cycles << ", queued " << worker.counts().queued
                                                 << ", delivered " << worker.counts().delivered;
    // No record kept on disk was lost between the kill and the restart.
    EXPECT_EQ(worker.counts().dropped, 0);
    auto engine = fleet::openEngine(url);
    fleet::Store store(*engine);
    auto devices = store.devices();
    ASSERT_EQ(devices.size(), 1u);
    // Compares the timestamps as strings, which orders them by time only while both use the same
    // fixed-width form.
    EXPECT_GT(devices[0].lastSeen, killed) << "the cycles made while the store was away are not in it";
}

// Runs the host binary against the registered components; dir_ holds the plant file and the SQLite
// store of each test.
class FleetRun : public ddhost_support::RegisteredHost<FleetRun> {
protected:
    // Wraps the given line objects in the plant file's lines array and overwrites plant.json on
    // every call.
    std::string writePlant(const std::string& lines) {
        std::ofstream(dir_ / "plant.json") << R"({"lines": [)" << lines << "]}";
        return (dir_ / "plant.json").string();
    }
    // Puts the fleet subcommand in front of the given arguments.
    ddhost_support::HostRun fleet(std::vector<std::string> args) {
        args.insert(args.begin(), "fleet");
        return run(args);
    }
    shell_support::TempDir dir_;
};

// A cycle records the device with its NE 107 category and dynamic values; its configuration,
// once approved, is compared with what a later read finds after a second master wrote to it.
TEST_F(FleetRun, DriftFoundAfterASecondMasterWrites) {
    ddsim_support::Simulator sim;
    std::string plant = writePlant(R"({"name": "LT-1", "url": ")" + sim.url() + R"(", "area": "north"})");
    std::string engine = "sqlite:" + (dir_ / "fleet.db").string();

    // Runs the worker for three seconds so that at least one cycle records the described device.
    auto first = fleet({"run", "--plant", plant, "--engine", engine, "--seconds", "3"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    auto devices = json::parse(fleet({"devices", "--engine", engine, "--json"}).out);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["described"], true);
    EXPECT_EQ(devices[0]["area"], "north");
    EXPECT_EQ(devices[0]["category"], "Good");
    EXPECT_EQ(devices[0]["drift"], false);
    std::string id = devices[0]["device_id"];

    // Approval takes the configuration read in the first run as the reference for later reads.
    auto approve = fleet({"approve", id, "--engine", engine});
    ASSERT_EQ(approve.exitCode, 0) << approve.err;
    // A plain host write straight to the simulator, outside the fleet, acts as the second master.
    auto write = run({"--device", sim.url(), "write", "z_distance", "3.5"});
    ASSERT_EQ(write.exitCode, 0) << write.err;

    // The second run reads the configuration again, and the changed z_distance is found against
    // the approved one.
    auto second = fleet({"run", "--plant", plant, "--engine", engine, "--seconds", "3"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    auto findings = json::parse(fleet({"findings", "--engine", engine, "--json"}).out);
    ASSERT_EQ(findings.size(), 1u) << findings.dump();
    EXPECT_EQ(findings[0]["device_id"], id);
    EXPECT_EQ(findings[0]["kind"], "drift");
    ASSERT_TRUE(findings[0]["detail"].contains("z_distance")) << findings.dump();
    // The read value is stored as the number 3.5, not as text.
    EXPECT_EQ(findings[0]["detail"]["z_distance"]["read"], 3.5);
    EXPECT_EQ(json::parse(fleet({"devices", "--engine", engine, "--json"}).out)[0]["drift"], true);
}

// Two workers on one plant: one owns the line, the other stands by and owns it within seconds of
// the first being killed.
TEST_F(FleetRun, ALineOwnedAgainWhenItsWorkerIsKilled) {
    ddsim_support::Simulator sim;
    std::string plant = writePlant(R"({"name": "LT-1", "url": ")" + sim.url() + R"("})");
    const std::string engineUrl = postgres_support::freshDatabase();
    // Each worker runs as a separate host process without a time limit, with its output and errors
    // kept in files named after it.
    auto start = [&](const char* name) {
        return std::make_unique<ddsim_support::Child>(
            std::vector<std::string>{QBX_DDHOST_PATH, "--registry", registry().string(), "fleet", "run", "--plant", plant,
                                     "--engine", engineUrl},
            dir_ / (std::string(name) + ".out"), dir_ / (std::string(name) + ".err"));
    };
    auto engine = fleet::openEngine(engineUrl);
    // Gives an empty string when there is no row, when the owner is null, or when the schema has
    // not been created yet.
    auto owner = [&]() -> std::string {
        try {
            auto rows = engine->query("SELECT owner FROM lines WHERE name = 'LT-1'");
            return rows.empty() ? "" : rows[0][0].value_or("");
        } catch (const fleet::EngineError&) {
            return "";  // the schema is not there yet
        }
    };
    // Polls for up to 200 × 50 ms, that is 10 s, and then returns the owner as it stands, whether
    // accepted or not.
    auto waitForOwner = [&](auto accept) {
        for (int i = 0; i < 200; ++i) {
            if (std::string o = owner(); accept(o)) return o;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return owner();
    };

    auto a = start("a");
    std::string first = waitForOwner([](const std::string& o) { return !o.empty(); });
    ASSERT_FALSE(first.empty()) << shell_support::readText(dir_ / "a.err");
    auto b = start("b");
    // Gives the standby two seconds in which it could wrongly take the line.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(owner(), first) << "the standby took a line that is owned";

    // SIGKILL leaves the worker no chance to release its line, so the standby can take the line
    // only after the engine notices that the connection has ended.
    a->stop(SIGKILL);
    std::string second = waitForOwner([&](const std::string& o) { return !o.empty() && o != first; });
    EXPECT_NE(second, first) << shell_support::readText(dir_ / "b.err");
    EXPECT_FALSE(second.empty());
    b->stop(SIGTERM);
}

}  // namespace
