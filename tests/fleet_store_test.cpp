// The fleet's store on both engines: leases and their fence, records delivered twice, approvals,
// the schema's version, moving a store to another engine, and the commands that read it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <nlohmann/json.hpp>

#include "ddhost_support.h"
#include "fleet/Engine.h"
#include "fleet/Migrate.h"
#include "fleet/Store.h"
#include "postgres_support.h"
#include "shell_support.h"

namespace {

using fleet::CycleRecord;
using fleet::Store;

fleet::LineRecord line101() { return {"T-101 loop", "serial:///dev/ttyUSB0", "0-15", "tank farm"}; }

CycleRecord cycle(const std::string& deviceId, const std::string& lastSeen, std::vector<fleet::FindingRecord> findings = {}) {
    CycleRecord c;
    c.device = {deviceId, "T-101 loop", 3, "LT-101", "tank farm", 0x6088, 0xE0C8, 2, true, "Good", false, lastSeen};
    c.values = {{"z_distance", "4.25", "m", "good", "device", lastSeen}};
    c.findings = std::move(findings);
    return c;
}

class FleetStore : public ::testing::TestWithParam<fleet::EngineKind> {
protected:
    void SetUp() override {
        url_ = GetParam() == fleet::EngineKind::Postgres ? postgres_support::freshDatabase() : "sqlite:" + (dir_ / "fleet.db").string();
    }
    std::unique_ptr<fleet::Engine> connect() { return fleet::openEngine(url_); }
    shell_support::TempDir dir_;
    std::string url_;
};

// Two workers on one line: the second waits until the first's connection ends, then owns the
// line under a new epoch; a record written under the old epoch changes nothing.
TEST_P(FleetStore, OneOwnerPerLineAndAStaleLeaseCannotWrite) {
    auto first = connect();
    Store a(*first);
    a.registerLine(line101());
    auto lease = a.acquire("T-101 loop", "worker-a");
    ASSERT_TRUE(lease);
    EXPECT_FALSE(a.acquire("unknown line", "worker-a")) << "a line not registered has no owner";

    auto second = connect();
    Store b(*second);
    EXPECT_FALSE(b.acquire("T-101 loop", "worker-b")) << "two workers own one line";
    ASSERT_TRUE(a.record(*lease, cycle("6088-E0C8-000001", "2026-12-13T15:00:00.000Z")));

    first.reset();  // worker a's connection ends (killed, or its link to the engine lost)
    std::optional<fleet::Lease> taken;
    for (int i = 0; i < 100 && !taken; ++i) {  // the server lets go of the lock as it notices the end
        taken = b.acquire("T-101 loop", "worker-b");
        if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(taken);
    EXPECT_GT(taken->epoch, lease->epoch);

    auto again = connect();  // worker a comes back, unaware, with its old lease
    Store late(*again);
    EXPECT_FALSE(late.holds(*lease));
    EXPECT_FALSE(late.record(*lease, cycle("6088-E0C8-000001", "2026-12-13T15:09:00.000Z",
                                          {{"a-1", "6088-E0C8-000001", "drift", "{}", "2026-12-13T15:09:00.000Z"}})));
    auto devices = late.devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].lastSeen, "2026-12-13T15:00:00.000Z");
    EXPECT_TRUE(late.findings().empty());

    b.release(*taken);
    EXPECT_TRUE(late.acquire("T-101 loop", "worker-a"));
}

// A record delivered a second time (a queue replayed after the engine came back) is recorded once;
// values and the device's row follow the newest cycle.
TEST_P(FleetStore, RecordsDeliveredTwiceAreRecordedOnce) {
    auto engine = connect();
    Store store(*engine);
    store.registerLine(line101());
    auto lease = store.acquire("T-101 loop", "w");
    ASSERT_TRUE(lease);
    fleet::FindingRecord drift{"w-7", "6088-E0C8-000001", "drift", R"({"z_distance":["4.25","5"]})", "2026-12-13T15:00:01.000Z"};
    auto first = cycle("6088-E0C8-000001", "2026-12-13T15:00:01.000Z", {drift});
    ASSERT_TRUE(store.record(*lease, first));
    auto second = cycle("6088-E0C8-000001", "2026-12-13T15:00:02.000Z", {drift});
    second.values[0].value = "5";
    ASSERT_TRUE(store.record(*lease, second));

    ASSERT_EQ(store.findings().size(), 1u);
    EXPECT_EQ(store.findings()[0].detail, drift.detail);
    EXPECT_EQ(store.devices().at(0).lastSeen, "2026-12-13T15:00:02.000Z");
    EXPECT_EQ(store.values("6088-E0C8-000001").at(0).value, "5");

    fleet::AuditRecord write{"cli-1", "anna", "cli", "6088-E0C8-000001", "z_distance", "4.25", "5", "written", "2026-12-13T15:00:03.000Z"};
    EXPECT_TRUE(store.audit(write));
    EXPECT_FALSE(store.audit(write));
    ASSERT_EQ(store.auditTrail().size(), 1u);
    EXPECT_EQ(store.auditTrail()[0].oldValue, "4.25");
}

// Approval takes the configuration last read, or a dataset given; its hash is the content's.
TEST_P(FleetStore, ApprovalOfTheConfigurationRead) {
    auto engine = connect();
    Store store(*engine);
    store.registerLine(line101());
    auto lease = store.acquire("T-101 loop", "w");
    ASSERT_TRUE(lease);
    EXPECT_FALSE(store.approve("6088-E0C8-000001", "anna", std::nullopt)) << "nothing read yet, nothing to approve";

    auto read = cycle("6088-E0C8-000001", "2026-12-13T15:00:00.000Z");
    std::string dataset = R"({"values":{"z_distance":4.25}})";
    read.configuration = fleet::Configuration{"6088-E0C8-000001", dataset, fleet::contentHash(dataset), "2026-12-13T15:00:00.000Z", ""};
    ASSERT_TRUE(store.record(*lease, read));
    ASSERT_TRUE(store.approve("6088-E0C8-000001", "anna", std::nullopt));
    auto approved = store.approval("6088-E0C8-000001");
    ASSERT_TRUE(approved);
    EXPECT_EQ(approved->dataset, dataset);
    EXPECT_EQ(approved->approvedBy, "anna");
    EXPECT_EQ(approved->hash, "8235df92966da4efe1c319a63ca8103fcd89109e33304521171deb751824eab1");  // sha256sum's

    ASSERT_TRUE(store.approve("6088-E0C8-000001", "ben", std::string("{}")));
    EXPECT_EQ(store.approval("6088-E0C8-000001")->dataset, "{}");
}

// A store that a newer program moved to a later schema is refused, not written in an old form.
TEST_P(FleetStore, NewerSchemaRefused) {
    auto engine = connect();
    { Store store(*engine); }
    { Store again(*engine); }  // opening an up-to-date store changes nothing
    engine->execute("INSERT INTO schema_version (version) VALUES (999)");
    EXPECT_THROW(Store store(*engine), fleet::EngineError);
}

INSTANTIATE_TEST_SUITE_P(Engines, FleetStore, ::testing::Values(fleet::EngineKind::Sqlite, fleet::EngineKind::Postgres),
                         [](const ::testing::TestParamInfo<fleet::EngineKind>& engine) { return engine.param == fleet::EngineKind::Sqlite ? "Sqlite" : "Postgres"; });

// Closing one descriptor of a file drops every lock the process holds on it: a connection that
// ends must not free the lines that another connection of the same process owns.
TEST(FleetSqliteLocks, HeldAcrossAnotherConnectionClosingSeenFromAnotherProcess) {
    shell_support::TempDir dir;
    std::string url = "sqlite:" + (dir / "fleet.db").string();
    auto owner = fleet::openEngine(url);
    ASSERT_TRUE(owner->tryLock(42));
    fleet::openEngine(url)->tryLock(7);  // another connection locks and closes
    pid_t child = ::fork();
    if (child == 0) {
        auto other = fleet::openEngine(url);
        ::_exit(other->tryLock(42) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process took a line that is owned";
}

TEST(FleetEngineUrl, DefaultInTheUsersStateFolder) {
    struct Case {
        std::optional<std::string> stateHome;
        std::string home;
        std::string expected;
    } cases[] = {
        {"/var/state", "/home/anna", "sqlite:/var/state/qbx/fleet.db"},
        {std::nullopt, "/home/anna", "sqlite:/home/anna/.local/state/qbx/fleet.db"},
        {"", "/home/anna", "sqlite:/home/anna/.local/state/qbx/fleet.db"},
    };
    for (const Case& c : cases) {
        shell_support::ScopedEnv state("XDG_STATE_HOME", c.stateHome);
        shell_support::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(fleet::defaultEngineUrl(), c.expected);
    }
    EXPECT_THROW(fleet::openEngine("mysql://x"), std::invalid_argument);
}

// The records of a SQLite store moved to PostgreSQL, in order; a second move copies nothing.
TEST(FleetMigrate, SqliteToPostgresAndAgain) {
    shell_support::TempDir dir;
    auto from = fleet::openEngine("sqlite:" + (dir / "fleet.db").string());
    {
        Store store(*from);
        store.registerLine(line101());
        auto lease = store.acquire("T-101 loop", "w");
        ASSERT_TRUE(lease);
        ASSERT_TRUE(store.record(*lease, cycle("6088-E0C8-000001", "2026-12-13T15:00:00.000Z",
                                               {{"k2", "6088-E0C8-000001", "drift", "{}", "2026-12-13T15:00:00.000Z"},
                                                {"k1", "6088-E0C8-000001", "category", "{}", "2026-12-13T15:00:00.000Z"}})));
        store.release(*lease);
    }
    auto to = fleet::openEngine(postgres_support::freshDatabase());
    auto copied = fleet::copyStore(*from, *to);
    std::map<std::string, std::int64_t> counts(copied.begin(), copied.end());
    EXPECT_EQ(counts["lines"], 1);
    EXPECT_EQ(counts["devices"], 1);
    EXPECT_EQ(counts["findings"], 2);
    Store moved(*to);
    ASSERT_EQ(moved.findings().size(), 2u);
    EXPECT_EQ(moved.findings()[0].recordKey, "k2") << "the order recorded is kept";
    EXPECT_EQ(moved.devices().at(0).tag, "LT-101");
    auto lease = moved.acquire("T-101 loop", "w2");
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->epoch, 2) << "the line's epochs go on where they were";

    for (const auto& [table, count] : fleet::copyStore(*from, *to)) EXPECT_EQ(count, 0) << table;
}

// The command line over a store: the devices as JSON, approve's failure for a device without a
// configuration read, and engine migrate between two files.
TEST(FleetCommands, DevicesApproveAndMigrate) {
    shell_support::TempDir dir;
    std::string url = "sqlite:" + (dir / "fleet.db").string();
    {
        auto engine = fleet::openEngine(url);
        Store store(*engine);
        store.registerLine(line101());
        auto lease = store.acquire("T-101 loop", "w");
        ASSERT_TRUE(lease);
        auto c = cycle("6088-E0C8-000001", "2026-12-13T15:00:00.000Z");
        c.device.described = false;
        ASSERT_TRUE(store.record(*lease, c));
    }
    auto devices = ddhost_support::ddhost({"fleet", "devices", "--engine", url, "--json"}, dir / "registry.txt");
    ASSERT_EQ(devices.exitCode, 0) << devices.err;
    auto list = nlohmann::json::parse(devices.out);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["device_id"], "6088-E0C8-000001");
    EXPECT_EQ(list[0]["described"], false);
    EXPECT_TRUE(list[0]["category"].is_null()) << "a device not described has no NE 107 category";
    EXPECT_EQ(list[0]["identity"]["device_type"], 0xE0C8);

    auto approve = ddhost_support::ddhost({"fleet", "approve", "6088-E0C8-000001", "--engine", url}, dir / "registry.txt");
    EXPECT_EQ(approve.exitCode, 1);
    EXPECT_NE(approve.err.find("no configuration read yet"), std::string::npos) << approve.err;

    std::string target = "sqlite:" + (dir / "moved.db").string();
    auto migrate = ddhost_support::ddhost({"fleet", "engine", "migrate", url, target}, dir / "registry.txt");
    ASSERT_EQ(migrate.exitCode, 0) << migrate.err;
    EXPECT_NE(migrate.out.find("devices: 1 rows copied"), std::string::npos) << migrate.out;
    auto moved = ddhost_support::ddhost({"fleet", "devices", "--engine", target}, dir / "registry.txt");
    EXPECT_NE(moved.out.find("6088-E0C8-000001"), std::string::npos) << moved.out;
    EXPECT_NE(moved.out.find("not described"), std::string::npos) << moved.out;

    auto bad = ddhost_support::ddhost({"fleet", "devices", "--engine", "mysql://x"}, dir / "registry.txt");
    EXPECT_EQ(bad.exitCode, 2);
}

}  // namespace
