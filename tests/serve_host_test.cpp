// The host behind ddhost serve's page, without its HTTP server: writes and what follows them,
// menus as the page shows them, method runs on the worker thread and their abort.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "HostFixture.h"
#include "ddsim_support.h"
#include "wire/HartIp.h"
#include "shell/ComponentClasses.h"
#include "shell/EntryPoints.h"
#include "kernel_information_support.h"
#include "shell_support.h"
#include "tools/ddhost/serve/ServeHost.h"

namespace {

using namespace QBXHartComps;
using ddhost::serve::Dataset;
using ddhost::serve::ServeHost;
using nlohmann::json;
using platform::Variant;

class ServeHostTest : public testing_support::HostFixture {
protected:
    std::vector<json> logOf(const std::string& kind, const std::string& language = "en") {
        std::vector<json> out;
        const json log = serve.log(0, language).body;
        for (const json& e : log["entries"])
            if (e["kind"] == kind) out.push_back(e);
        return out;
    }
    std::vector<std::string> logKinds() {
        std::vector<std::string> out;
        const json log = serve.log(0, "en").body;
        for (const json& e : log["entries"]) out.push_back(e["kind"]);
        return out;
    }

    ServeHost serve{host, kernelInformation()};
};

TEST_F(ServeHostTest, RejectedWriteWritesNothingAndSendsNothing) {
    host.setValue("z_distance", Variant(1.0));
    auto reply = serve.write("z_distance", 20000, "en");
    EXPECT_EQ(reply.status, 422);
    EXPECT_EQ(reply.body["outcome"], "rejected");
    EXPECT_EQ(reply.body["reason"], "limits");
    EXPECT_TRUE(host.value("z_distance") == Variant(1.0));
    EXPECT_EQ(logKinds(), (std::vector<std::string>{"write", "rejected"}));
    EXPECT_EQ(serve.runState().body["outcome"], "rejected");
}

TEST_F(ServeHostTest, WriteRunsThePostEditMethodThenRefreshesTheLeftSides) {
    auto reply = serve.write("service_index", 3, "en");
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    EXPECT_TRUE(host.value("service_index") == Variant(std::int16_t{3}));
    EXPECT_EQ(reply.body["outcome"], "written");
    EXPECT_EQ(reply.body["postEdit"], json::parse(R"([{"method":"post_edit_V7H0","outcome":"finished","codes":[]}])"));
    const json refreshed = {"z_distance", "type_of_antenna", "tank_status", "minimum_sn", "mam_configuration"};
    EXPECT_EQ(reply.body["refreshed"], refreshed);
    EXPECT_EQ(logKinds(), (std::vector<std::string>{"write", "run", "send", "end", "written", "refresh"}));
    EXPECT_EQ(logOf("send")[0]["command"], 145);
    EXPECT_EQ(logOf("send")[0]["name"], "write_unit_parameter");
    // The refreshed items were computed anew: tank_status follows the new service layer.
    EXPECT_EQ(serve.variable("tank_status", "en").body["writable"], true);
}

// A refusal of the device is no success: 409, the outcome with the device's reason, the value the
// host held before, and the post-edit run's outcome with the code it reported.
TEST_F(ServeHostTest, RefusedWriteAnswersWithTheDevicesReason) {
    host.setValue("z_distance", Variant(1.0));
    host.setResponse(145, 16);
    auto reply = serve.write("z_distance", 1.5, "de");
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.body["outcome"], "refused");
    EXPECT_EQ(reply.body["response"]["code"], 16);
    EXPECT_EQ(reply.body["response"]["description"], "Zugriff eingeschr");
    EXPECT_EQ(reply.body["postEdit"][0]["outcome"], "refused");
    EXPECT_EQ(reply.body["postEdit"][0]["codes"][0]["code"], 16);
    EXPECT_NE(reply.body["error"].get<std::string>().find("response code 16 \"Access restricted\""), std::string::npos);
    EXPECT_EQ(reply.body["variable"]["value"], 1.0);
    EXPECT_TRUE(host.value("z_distance") == Variant(1.0));
    EXPECT_EQ(serve.runState().body["outcome"], "refused");
    EXPECT_EQ(logOf("refused").size(), 1u);
}

TEST_F(ServeHostTest, NonZeroResponseCodeIsLoggedWithTheCommandsDescription) {
    host.setResponse(145, 16);
    ASSERT_EQ(serve.write("z_distance", 1.5, "en").status, 409);
    auto responses = logOf("response");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0]["command"], 145);
    EXPECT_EQ(responses[0]["code"], 16);
    EXPECT_EQ(responses[0]["description"], "Access restricted");
    EXPECT_EQ(logOf("response", "de")[0]["description"], "Zugriff eingeschr");
    EXPECT_EQ(logOf("end")[0]["outcome"], "refused");
}

TEST_F(ServeHostTest, EntriesReachedThroughACollectionMemberShowItsDescription) {
    auto entry = [&](const char* language) { return serve.menu("SERVICES", language).body["entries"][1]; };
    EXPECT_EQ(entry("en")["label"], "Z-DISTANCE");
    EXPECT_EQ(entry("en")["member"], "var_z_distance.Z_DISTANCE");
    host.setValue("service_index", Variant(std::int16_t{3}));
    EXPECT_EQ(entry("en")["label"], "SERVICE DATA");
    EXPECT_EQ(entry("en")["member"], "var_z_distance.Z_SERVICE");
    EXPECT_EQ(entry("de")["label"], "SERVICE DATEN");
    EXPECT_EQ(entry("en")["name"], "z_distance");
}

TEST_F(ServeHostTest, UnitsComeFromTheUnitRelationsElseTheConstantUnit) {
    EXPECT_EQ(serve.variable("z_distance", "en").body["unit"], "");
    host.setValue("dist_unit", Variant(std::int16_t{45}));
    EXPECT_EQ(serve.variable("z_distance", "en").body["unit"], "m");
    EXPECT_EQ(serve.variable("output_current", "en").body["unit"], "mA");
}

TEST_F(ServeHostTest, MenuTreeHoldsTheRootMenusTheStandardMenuEntriesAndTheRest) {
    json tree = serve.menuTree("en").body;
    std::vector<std::string> names;
    for (const json& m : tree["host"]) names.push_back(m["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"UPLOAD_MENU_DTM", "matrix_parameters", "menuObserveTrend",
                                               "__QBX__status_display", "__QBX__connection_menu"}));
    EXPECT_EQ(tree["host"][0]["stdMenuIds"], json({1, 2}));
    EXPECT_EQ(tree["host"][3]["missing"], true);
    // Those that the device's tree holds are shortcuts to it, not copies of it.
    EXPECT_EQ(tree["host"][1]["shortcut"], true);
    EXPECT_EQ(tree["host"][1]["label"], "MATRIX GROUP SEL.");
    EXPECT_FALSE(tree["host"][1].contains("children"));
    names.clear();
    for (const json& m : tree["other"]) names.push_back(m["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"hot_key", "upload_variables", "menu_Diagnosis", "menu_Header"}));
    ASSERT_EQ(tree["device"][0]["name"], "root_menu");
    EXPECT_EQ(tree["device"][0]["children"].size(), 3u);
    EXPECT_EQ(tree["device"][0]["children"][0]["children"].size(), 7u);
}

// The trend's history is read by pages in other languages, each labelled in its own; reading the
// trend adds nothing to it: only the server's samples do.
TEST_F(ServeHostTest, TheTrendsHistoryIsLabelledInTheLanguageAsked) {
    host.setValue("measured_parameter", 2.5);
    ASSERT_TRUE(serve.sampleTrend());
    for (int i = 0; i < 3; ++i) ASSERT_EQ(serve.trend("de").status, 200);
    for (const auto& [language, label] : {std::pair{"en", "MEASURED VALUE"}, std::pair{"de", "MESSWERT"}}) {
        const nlohmann::json history = serve.trendHistory(language, 60000, 100).body;
        ASSERT_FALSE(history["series"].empty());
        EXPECT_EQ(history["series"][0]["name"], "measured_parameter");
        EXPECT_EQ(history["series"][0]["label"], label) << language;
        EXPECT_EQ(history["samples"].size(), 1u);
    }
}

// The report's own words are in the language asked for, its page footer too.
TEST_F(ServeHostTest, TheReportsOwnWordsAreInTheLanguageAsked) {
    const std::string english = serve.report("en"), german = serve.report("de");
    for (const char* text : {"<dt>Device id</dt>", "<h2>Status</h2>", "\"Page \" counter(page) \" of \" counter(pages)",
                             "<dd>the host's values</dd>"})
        EXPECT_NE(english.find(text), std::string::npos) << text;
    for (const char* text : {"<dt>Geräte-ID</dt>", "<h2>Status</h2>", "\"Seite \" counter(page) \" von \" counter(pages)",
                             "<dd>die Werte des Hosts</dd>"})
        EXPECT_NE(german.find(text), std::string::npos) << text;
    EXPECT_EQ(german.find("Device id"), std::string::npos);
}

TEST_F(ServeHostTest, UnknownItemsAreNotFound) {
    EXPECT_EQ(serve.startRun("no_such_method").status, 404);
    EXPECT_EQ(serve.startRun("z_distance").status, 404);
    EXPECT_EQ(serve.write("no_such_variable", 1, "en").status, 404);
    EXPECT_EQ(serve.menu("z_distance", "en").status, 404);
    EXPECT_EQ(serve.abortRun().status, 409);
}

TEST_F(ServeHostTest, DeviceIconAsABottomUpBitmap) {
    auto bmp = serve.icon("device");
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp->size(), 54u + 48 * 48 * 3);
    EXPECT_EQ(bmp->substr(0, 2), "BM");
    Ptr<platform::IPicture> picture = kernelInformation()->DeviceIcon();
    const auto& pixels = picture->Pixels();
    // The file's first row is the picture's last.
    EXPECT_EQ(bmp->substr(54, 48 * 3), std::string(pixels.end() - 48 * 3, pixels.end()));
    EXPECT_FALSE(serve.icon("other"));
}

// Holds every caller until the test lets it go.
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++passes_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void waitForPass() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return passes_ > 0; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int passes() {
        std::lock_guard lock(mutex_);
        return passes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int passes_ = 0;
    bool open_ = false;
};

// A device that holds every send at its gate.
class GateDevice final : public memory::Device {
public:
    Int32 transact(Int16, const Ptr<CommandDefinition>&) override {
        gate.pass();
        return 0;
    }
    Gate gate;
};

// A HART-IP connection that holds every request at its gate, then finds no device.
class GateTransport final : public hart::Transport {
public:
    explicit GateTransport(Gate& gate) : gate_(gate) {}
    hart::Bytes exchange(const hart::Bytes&) override {
        gate_.pass();
        throw hart::TransportError("no device answers");
    }

private:
    Gate& gate_;
};

json waitForTheRunsEnd(ServeHost& serve) {
    for (int i = 0; i < 5000 && serve.runState().body["running"] == true; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return serve.runState().body;
}

TEST(ServeHostRuns, AbortEndsTheRunInProgressOnTheWorkerThread) {
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    auto device = std::make_shared<GateDevice>();
    ServeHost serve(host, kernelInformation(), device);

    ASSERT_EQ(serve.startRun("post_edit_V2H2").status, 202);
    device->gate.waitForPass();
    EXPECT_EQ(serve.runState().body["running"], true);
    EXPECT_EQ(serve.startRun("post_edit_V7H0").status, 409);
    EXPECT_EQ(serve.write("z_distance", 1.5, "en").status, 409);
    EXPECT_EQ(serve.abortRun().status, 200);
    device->gate.open();
    json run = waitForTheRunsEnd(serve);
    EXPECT_EQ(run["running"], false);
    EXPECT_EQ(run["outcome"], "aborted");
    // post_edit_V2H2 sends 145, then 142; the abort after the first send ends it there.
    EXPECT_EQ(device->gate.passes(), 1);
    host.makeCurrent();
}

TEST(ServeHostRuns, AbortBeforeTheRunBeginsEndsItBeforeItsFirstSend) {
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    Gate gate;
    auto link = std::make_shared<hart::DeviceLink>(host, std::make_unique<GateTransport>(gate));
    ServeHost serve(host, kernelInformation(), link);

    // A trend read holds the host while the device keeps it waiting; the run waits for the host.
    std::thread reader([&] { serve.sampleTrend(); });
    gate.waitForPass();
    ASSERT_EQ(serve.startRun("__QBX__ResetCCFMethod").status, 202);
    EXPECT_EQ(serve.abortRun().status, 200);
    gate.open();
    reader.join();
    json run = waitForTheRunsEnd(serve);
    EXPECT_EQ(run["running"], false);
    EXPECT_EQ(run["outcome"], "aborted");
    const json log = serve.log(0, "en").body;
    for (const json& e : log["entries"]) EXPECT_NE(e["kind"], "send") << e.dump();
    host.makeCurrent();
}

// An abort that comes while a write's post-edit method waits for the device's reply does not cut
// the write: the write ends written, and the abort answers once it has, with its outcome.
TEST(ServeHostRuns, AbortWaitsForTheWriteInProgress) {
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    auto device = std::make_shared<GateDevice>();
    ServeHost serve(host, kernelInformation(), device);

    ddhost::serve::Reply write, abort;
    std::thread writer([&] { write = serve.write("service_index", 3, "en"); });
    device->gate.waitForPass();
    std::atomic<bool> abortAnswered{false};
    std::thread aborter([&] {
        abort = serve.abortRun();
        abortAnswered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(abortAnswered) << "the abort answered while the write waited for its reply";
    device->gate.open();
    writer.join();
    aborter.join();
    EXPECT_EQ(write.status, 200) << write.body.dump();
    EXPECT_EQ(write.body["outcome"], "written");
    EXPECT_EQ(abort.status, 409) << abort.body.dump();
    EXPECT_EQ(abort.body["outcome"], "written");
    EXPECT_TRUE(host.value("service_index") == Variant(std::int16_t{3}));
    host.makeCurrent();
}

// Several clients start runs at once: each gets 202 or 409, and the server lives on.
TEST(ServeHostRuns, RunsStartedFromSeveralClientsAtOnce) {
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    ServeHost serve(host, kernelInformation());
    std::atomic<int> started{0}, busy{0}, other{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 6; ++i) {
        clients.emplace_back([&] {
            for (int k = 0; k < 20; ++k) {
                const int status = serve.startRun("__QBX__ResetCCFMethod").status;
                (status == 202 ? started : status == 409 ? busy : other)++;
            }
        });
    }
    for (std::thread& c : clients) c.join();
    EXPECT_EQ(waitForTheRunsEnd(serve)["outcome"], "finished");
    EXPECT_EQ(other, 0);
    EXPECT_GE(started, 1);
    EXPECT_EQ(started + busy, 120);
    EXPECT_EQ(serve.runState().body["run"], started.load());
    host.makeCurrent();
}

// A device that stalls (every reply later than the link waits): the values the host holds are read
// at once while a method run waits for the device, and the device's queue, full, answers 503.
TEST(ServeHostDevice, AStalledDeviceLeavesTheHostsValuesReadableAndAFullQueueAnswers503) {
    std::optional<ddsim_support::Simulator> device(std::in_place, std::vector<std::string>{"--delay", "5000"});
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    hart::HartIpTimeouts timeouts;
    timeouts.reply = std::chrono::milliseconds(1000);
    auto link = std::make_shared<hart::DeviceLink>(
        host, std::make_unique<hart::HartIpClient>(hart::parseHartIpUrl(device->url()), timeouts));
    ServeHost serve(host, kernelInformation(), link, device->url());

    // The run's first send identifies the device: four tries of command 0, each a second long.
    ASSERT_EQ(serve.startRun("__QBX__ResetCCFMethod").status, 202);
    const auto running = [&] { return serve.runState().body["running"] == true; };
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // on the wire by now
    // (identity() takes the same lock; its ServerPath needs the component loaded from its file.)
    EXPECT_EQ(serve.menuTree("en").status, 200);
    EXPECT_EQ(serve.variable("level_damping", "en").status, 200);
    EXPECT_EQ(serve.menu("SERVICES", "en").status, 200);
    EXPECT_EQ(serve.health("en").status, 200);
    EXPECT_TRUE(running()) << "the reads waited for the device";

    // One trend sample waits behind the run; the others are dropped at once, and no place of a
    // user's is taken.
    std::atomic<int> refused{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; ++i)
        readers.emplace_back([&] {
            if (!serve.sampleTrend()) ++refused;
        });
    for (int i = 0; i < 2000 && refused < 7; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(refused, 7) << "one waits, the others are refused";
    EXPECT_TRUE(running());
    // The device goes away: what waits for it ends soon.
    device.reset();
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(waitForTheRunsEnd(serve)["outcome"], "failed");
    host.makeCurrent();
}

// A HART-IP connection that counts its exchanges and never gets an answer.
class SilentTransport final : public hart::Transport {
public:
    explicit SilentTransport(std::atomic<int>& exchanges) : exchanges_(exchanges) {}
    hart::Bytes exchange(const hart::Bytes&) override {
        ++exchanges_;
        throw hart::TransportError("no device answers");
    }

private:
    std::atomic<int>& exchanges_;
};

// The background reads (the trend, the refresh, with the status before them) end at the first
// command the device does not answer: they cost one command's tries, not one per value.
TEST(ServeHostDevice, BackgroundReadsStopAtTheFirstCommandTheDeviceDoesNotAnswer) {
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    std::atomic<int> exchanges{0};
    try {
        hart::DeviceLink(host, std::make_unique<SilentTransport>(exchanges)).send(48);
    } catch (const hart::LinkError&) {
    }
    const int oneCommand = exchanges.exchange(0);
    ASSERT_GT(oneCommand, 0);
    ServeHost serve(host, kernelInformation(),
                    std::make_shared<hart::DeviceLink>(host, std::make_unique<SilentTransport>(exchanges)), "silent");

    ASSERT_TRUE(serve.sampleTrend());
    EXPECT_EQ(exchanges.exchange(0), oneCommand);
    const json trend = serve.trend("en").body;
    ASSERT_GT(trend["values"].size(), 1u);
    for (const json& v : trend["values"]) {
        EXPECT_NE(v["error"], "") << v.dump();
        EXPECT_EQ(v["value"], nullptr) << "no sample for a value not read: " << v.dump();
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the status is read once a second at most
    EXPECT_EQ(serve.refreshedMenu("SERVICES", "en", ServeHost::Refresh::All).status, 200);
    EXPECT_EQ(exchanges.load(), oneCommand);
    host.makeCurrent();
}

// A write made while the server connects to its device waits for the upload, then goes to the
// device rather than only to the host.
TEST(ServeHostDevice, AWriteWhileTheDeviceIsConnectedWaitsForTheUploadAndGoesToTheDevice) {
    ddsim_support::Simulator device;
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    ServeHost serve(host, kernelInformation(), nullptr, device.url());
    serve.connecting();
    std::optional<ddhost::serve::Reply> written;
    std::thread writer([&] { written = serve.write("level_damping", 4, "en"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    serve.attachDevice(std::make_shared<hart::DeviceLink>(
        host, std::make_unique<hart::HartIpClient>(hart::parseHartIpUrl(device.url()))));
    writer.join();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->status, 200) << written->body.dump();
    const json log = serve.log(0, "en").body;
    std::vector<std::string> kinds;
    for (const json& e : log["entries"]) kinds.push_back(e["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"write", "send", "written"}));
    host.makeCurrent();
}

// A device that counts what it is sent.
class CountingDevice final : public memory::Device {
public:
    Int32 transact(Int16, const Ptr<CommandDefinition>&) override {
        ++sends;
        return 0;
    }
    std::atomic<int> sends{0};
};

// The offline tree edits a host of its own: with a device behind the live host, nothing is sent,
// and the live values stay as they were.
TEST(ServeHostOffline, OfflineEditsChangeTheOfflineHostAndSendNothing) {
    memory::Host offline;
    offline.load(make<IDDDataModel, shell::DDDataModel>());
    offline.initAll();
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    auto device = std::make_shared<CountingDevice>();
    ServeHost serve(host, kernelInformation(), device, "test device", &offline);

    // z_distance has a post-edit method, which sends when it runs on a host with a device.
    auto reply = serve.write("z_distance", 2.5, "en", Dataset::Offline);
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    EXPECT_EQ(reply.body["postEdit"][0]["outcome"], "finished");
    EXPECT_EQ(device->sends, 0);
    EXPECT_EQ(serve.variable("z_distance", "en", Dataset::Offline).body["value"], 2.5);
    EXPECT_EQ(serve.variable("z_distance", "en").body["value"], nullptr);
    EXPECT_EQ(serve.menu("SERVICES", "en", Dataset::Offline).body["dataset"], "offline");
    ASSERT_EQ(serve.runState().body["outcome"], "written");
    EXPECT_EQ(serve.startRun("__QBX__ResetCCFMethod", Dataset::Offline).status, 202);
    EXPECT_EQ(waitForTheRunsEnd(serve)["outcome"], "finished");
    EXPECT_EQ(device->sends, 0);

    ASSERT_EQ(serve.write("z_distance", 2.5, "en").status, 200);
    EXPECT_EQ(device->sends, 1);
    const json tree = serve.menuTree("en").body;
    EXPECT_EQ(tree["device"][0]["dataset"], "live");
    EXPECT_EQ(tree["device"][1]["name"], "offline_root_menu");
    EXPECT_EQ(tree["device"][1]["dataset"], "offline");
    host.makeCurrent();
}

}  // namespace

// Every value says where it came from and when; a read that fails leaves the value bad with the
// time of its last read, and the badge never says "OK" for a device that is not there or not answering.
TEST(ServeHostValues, ValuesCarryTheirSourceQualityAndTime) {
    {
        memory::Host host;
        host.load(make<IDDDataModel, shell::DDDataModel>());
        host.initAll();
        ServeHost serve(host, kernelInformation());
        EXPECT_EQ(serve.health("en").body["health"], "not-connected");
        EXPECT_EQ(serve.variable("level_damping", "en").body["source"], "default");
        host.makeCurrent();
    }
    std::optional<ddsim_support::Simulator> device(std::in_place);
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    ServeHost serve(host, kernelInformation(), nullptr, device->url());
    serve.connecting();
    serve.attachDevice(std::make_shared<hart::DeviceLink>(
        host, std::make_unique<hart::HartIpClient>(hart::parseHartIpUrl(device->url()))));

    const json read = serve.variable("measured_parameter", "en").body;
    EXPECT_EQ(read["source"], "device");
    EXPECT_EQ(read["quality"], "good");
    EXPECT_TRUE(read["time"].is_string() && read["time"].get<std::string>().ends_with("Z")) << read.dump();
    // The identity exchange's values came from the device as well.
    const json identity = serve.variable("device_id", "en").body;
    EXPECT_EQ(identity["source"], "device") << identity.dump();
    EXPECT_TRUE(identity["time"].is_string()) << identity.dump();
    // Confirmed by the write's reply, or read again by the refresh after it.
    const json written = serve.write("level_damping", 4, "en").body["variable"];
    EXPECT_NE(written["source"], "default") << written.dump();
    EXPECT_EQ(written["quality"], "good");
    ASSERT_TRUE(serve.sampleTrend());
    const json lastRead = serve.variable("measured_parameter", "en").body;
    EXPECT_EQ(lastRead["quality"], "good");

    device.reset();
    serve.sampleTrend();
    EXPECT_TRUE(serve.trend("en").body["values"][0]["value"].is_null());
    const json lost = serve.variable("measured_parameter", "en").body;
    EXPECT_EQ(lost["quality"], "bad");
    EXPECT_EQ(lost["time"], lastRead["time"]) << "the time stays that of the last read";
    EXPECT_EQ(serve.health("en").body["health"], "unknown");
    host.makeCurrent();
}

namespace {

// The device picker: a scan finds the simulated device and says whether this component describes
// it; a connect uploads it and remembers it; a disconnect lets it go with the values kept, stale;
// a connect to another device leaves the state "failed" with the reason, and nothing attached.
class ServeHostPicker : public ::testing::Test {
protected:
    ServeHostPicker() {
        host.load(make<IDDDataModel, shell::DDDataModel>());
        host.initAll();
        serve.emplace(host, kernelInformation(), nullptr, "");
    }
    ~ServeHostPicker() override {
        serve.reset();
        host.makeCurrent();
    }

    void picking(hart::DeviceIdentity expected) {
        ddhost::serve::DevicePicking picking;
        picking.link.expected = expected;
        picking.recentFile = scratch / "recent-devices.json";
        serve->devicePicking(picking);
    }
    // The connection's state once it is neither connecting nor uploading.
    json settled() {
        for (int i = 0; i < 2000; ++i) {
            json c = serve->connection().body;
            if (c["state"] != "connecting" && c["state"] != "uploading") return c;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return serve->connection().body;
    }

    static constexpr hart::DeviceIdentity described{0x11, 0x0C, 2};
    ddsim_support::Simulator device;
    shell_support::TempDir scratch;
    memory::Host host;
    std::optional<ServeHost> serve;
};

TEST_F(ServeHostPicker, ScanFindsTheDeviceAndConnectUploadsAndRemembersIt) {
    picking(described);
    const json found = serve->scan(device.url(), "0-2").body;
    ASSERT_EQ(found["devices"].size(), 1u) << found.dump();
    EXPECT_EQ(found["devices"][0]["pollingAddress"], 0);
    EXPECT_EQ(found["devices"][0]["described"], true);
    EXPECT_EQ(found["devices"][0]["url"], device.url());
    EXPECT_EQ(found["devices"][0]["identity"], json::parse(R"({"manufacturer":17,"deviceType":12,"deviceRevision":2})"));

    EXPECT_EQ(serve->connectDevice(device.url(), 0).status, 202);
    EXPECT_EQ(settled()["state"], "online");
    EXPECT_EQ(serve->connection().body["connection"], device.url());
    EXPECT_EQ(serve->variable("measured_parameter", "en").body["source"], "device");
    EXPECT_EQ(serve->connectDevice(device.url(), 0).status, 409) << "one device at a time";
    EXPECT_EQ(serve->scan(device.url(), "0").status, 409) << "no scan between the device's exchanges";
    const json recent = serve->recentDevices().body;
    ASSERT_EQ(recent["devices"].size(), 1u) << recent.dump();
    EXPECT_EQ(recent["devices"][0]["url"], device.url());
    EXPECT_EQ(recent["devices"][0]["identity"], found["devices"][0]["identity"]);

    ASSERT_EQ(serve->disconnectDevice().status, 200);
    EXPECT_EQ(serve->connection().body["state"], "none");
    EXPECT_EQ(serve->health("en").body["health"], "not-connected");
    EXPECT_EQ(serve->variable("measured_parameter", "en").body["quality"], "stale");
    EXPECT_EQ(serve->disconnectDevice().status, 409);
    // Nothing reaches the device once it is let go: the trend's sample reads nothing.
    EXPECT_TRUE(serve->sampleTrend());
    EXPECT_EQ(serve->variable("measured_parameter", "en").body["quality"], "stale");
}

TEST_F(ServeHostPicker, AnotherDeviceLeavesTheStateFailedWithItsReason) {
    picking({0x11, 0x0C, 3});
    EXPECT_EQ(serve->scan(device.url(), "0").body["devices"][0]["described"], false);
    ASSERT_EQ(serve->connectDevice(device.url(), 0).status, 202);
    const json failed = settled();
    EXPECT_EQ(failed["state"], "failed");
    EXPECT_NE(failed["error"].get<std::string>().find("device revision 2"), std::string::npos) << failed.dump();
    EXPECT_EQ(serve->health("en").body["health"], "not-connected");
    EXPECT_EQ(serve->recentDevices().body["devices"], json::array());
    // A failed connect can be tried again.
    EXPECT_EQ(serve->connectDevice(device.url(), 0).status, 202);
    EXPECT_EQ(settled()["state"], "failed");
}

TEST_F(ServeHostPicker, RefusesWhatCannotBeAskedAndWithoutAPickerEverything) {
    EXPECT_EQ(serve->scan(device.url(), "0").status, 404);
    EXPECT_EQ(serve->connection().body["picker"], false);
    picking(described);
    EXPECT_EQ(serve->connection().body["picker"], true);
    for (const auto& [url, addresses] : std::vector<std::pair<std::string, std::string>>{
             {"ftp://host", "0"}, {device.url(), "64"}, {device.url(), "5-2"}}) {
        EXPECT_EQ(serve->scan(url, addresses).status, 400) << url << " " << addresses;
    }
    EXPECT_EQ(serve->connectDevice(device.url(), 64).status, 400);
    EXPECT_EQ(serve->connectDevice("nonsense", 0).status, 400);
    EXPECT_EQ(serve->connection().body["state"], "none") << "nothing was tried";
    EXPECT_EQ(serve->scan("hart-ip://127.0.0.1:1", "0").status, 502) << "a line that cannot be opened";
}

}  // namespace
// The server leaves fixed-current mode by itself when the last page stops watching and when a loop
// test is left alone too long; each step and the end are the page's records in the audit trail.
TEST(ServeHostLoopTest, TheServerLeavesFixedCurrentModeWhenNoPageWatchesAndAfterItsTimeOut) {
    ddsim_support::Simulator device;
    memory::Host host;
    host.load(make<IDDDataModel, shell::DDDataModel>());
    host.initAll();
    ServeHost serve(host, kernelInformation(), nullptr, device.url());
    session::AuditTrail trail;
    serve.recordChanges(trail, "page (tester)");
    serve.connecting();
    serve.attachDevice(std::make_shared<hart::DeviceLink>(
        host, std::make_unique<hart::HartIpClient>(hart::parseHartIpUrl(device.url()))));
    using Record = std::pair<std::string, std::string>;
    auto last = [&] {
        const session::AuditRecord r = trail.records().back();
        EXPECT_EQ(r.who, "page (tester)");
        EXPECT_EQ(r.variable, "loop test");
        return Record{r.after, r.outcome};
    };

    std::shared_ptr<void> page = serve.pageWatching(), otherPage = serve.pageWatching();
    const ddhost::serve::Reply step = serve.loopTestStep(12);
    ASSERT_EQ(step.status, 200) << step.body.dump();
    EXPECT_EQ(step.body["confirmed"], 12.0);
    EXPECT_EQ(step.body["fixedOutput"], true);
    page.reset();
    EXPECT_EQ(last(), Record("12 mA", "fixed"));  // another page still watches
    otherPage.reset();
    EXPECT_EQ(last(), Record("process current", "left"));

    ASSERT_EQ(serve.loopTestStep(20).status, 200);
    serve.endIdleLoopTest(std::chrono::hours(1));
    EXPECT_EQ(last(), Record("20 mA", "fixed"));
    serve.endIdleLoopTest(std::chrono::milliseconds(0));
    EXPECT_EQ(last(), Record("process current", "left"));
    EXPECT_EQ(serve.endLoopTest("the page asked").body["ended"], false);  // nothing left to end
    host.makeCurrent();
}
