// The device fault sweep: every exchange of every operation the host makes with a device (the
// link's, the session's write, serve's write and run) is faulted in each way a line or a device goes
// wrong, and what the host then reports and holds is compared with the simulated device's own
// state (ddsim's device, in-process, read directly).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hartip_server.h"
#include "wire/HartIp.h"
#include "wire/HartLink.h"
#include "hostlib/MemoryHost.h"
#include "kernel_information_support.h"
#include "session/VariableWrite.h"
#include "shell/ComponentClasses.h"
#include "tools/ddhost/serve/ServeHost.h"
#include "tools/ddsim/Commands.h"
#include "tools/ddsim/FactorySettings.h"
#include "tools/ddsim/Frames.h"
#include "tools/ddsim/Responder.h"
#include "tools/ddsim/Variables.h"

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::hart;
using memory::Host;
using memory::state;

// How exchange N goes wrong. The transport's failures are what the HART-IP client reports for
// them: a reply lost or late ends in its time-out, a closed connection in its own error.
enum class Fault {
    ReplyLost,              // the device carried the command out; its reply never comes
    ChecksumGarbled,        // the reply's checksum is wrong
    ByteCountGarbled,       // the byte count disagrees with the frame (checksum right)
    AddressGarbled,         // another device's address (checksum right)
    Truncated,              // half the data, byte count and checksum made to fit
    ErrorCode,              // the device refuses: "Access restricted", nothing carried out
    WarningCode,            // carried out, with a warning instead of success
    CommunicationError,     // the device could not read the request: nothing carried out
    DelayedPastTimeout,     // carried out; the reply comes after the time-out
    ClosedBeforeReply,      // the connection closes before the request reached the device
    ClosedAfterCarriedOut,  // the connection closes after the device carried the command out
};
constexpr std::array kFaults = {Fault::ReplyLost,    Fault::ChecksumGarbled,    Fault::ByteCountGarbled,
                                Fault::AddressGarbled, Fault::Truncated,        Fault::ErrorCode,
                                Fault::WarningCode,  Fault::CommunicationError, Fault::DelayedPastTimeout,
                                Fault::ClosedBeforeReply, Fault::ClosedAfterCarriedOut};

const char* nameOf(Fault fault) {
    switch (fault) {
        case Fault::ReplyLost: return "reply lost";
        case Fault::ChecksumGarbled: return "checksum garbled";
        case Fault::ByteCountGarbled: return "byte count garbled";
        case Fault::AddressGarbled: return "address garbled";
        case Fault::Truncated: return "truncated";
        case Fault::ErrorCode: return "error response code";
        case Fault::WarningCode: return "warning response code";
        case Fault::CommunicationError: return "communication error";
        case Fault::DelayedPastTimeout: return "delayed past the time-out";
        case Fault::ClosedBeforeReply: return "closed before the reply";
        case Fault::ClosedAfterCarriedOut: return "closed after carried out";
    }
    return "?";
}

constexpr std::uint8_t kAccessRestricted = 16;
constexpr std::uint8_t kUpdateFailure = 8;  // a warning
constexpr std::uint8_t kFramingError = 0x90;

// The device's variables, wire bytes by name (the status byte left out: every write sets a bit).
using DeviceState = std::map<std::string, Bytes>;
DeviceState stateOf(ddsim::Responder& responder) {
    const ddsim::Device device = responder.device();
    DeviceState out;
    for (const ddsim::Variable& v : ddsim::variables()) out[std::string(v.name)] = device.value(v.name);
    return out;
}

// Where a reply frame's byte count is.
std::size_t countAt(const Bytes& frame) { return (frame[0] & 0x80) ? 7 : 3; }

void fixChecksum(Bytes& frame) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) sum ^= frame[i];
    frame.back() = sum;
}

// The reply to `request` from its own address: first status byte, device status, no data.
Bytes statusReply(const Bytes& request, std::uint8_t first, std::uint8_t status) {
    const std::size_t count = countAt(request);
    Bytes frame(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(count));
    frame[0] = (request[0] & 0x80) ? 0x86 : 0x06;
    frame.insert(frame.end(), {2, first, status, 0});
    fixChecksum(frame);
    return frame;
}

Bytes garbled(Bytes reply, Fault fault) {
    const std::size_t count = countAt(reply);
    switch (fault) {
        case Fault::ChecksumGarbled: reply.back() ^= 0x5A; return reply;
        case Fault::ByteCountGarbled: ++reply[count]; break;
        case Fault::AddressGarbled: reply[count - 2] ^= 0x01; break;
        case Fault::Truncated: {
            const std::size_t payload = reply[count];
            const std::size_t kept = payload > 2 ? 2 + (payload - 2) / 2 : 1;
            reply.resize(count + 1 + kept + 1);
            reply[count] = static_cast<std::uint8_t>(kept);
            break;
        }
        case Fault::WarningCode:
            if (reply[count + 1] != 0) return reply;  // the device's own code stands
            reply[count + 1] = kUpdateFailure;
            break;
        default: return reply;
    }
    fixChecksum(reply);
    return reply;
}

// What the line does with one request.
struct Answer {
    enum { Reply, None, Late, HangUp } kind = Reply;
    Bytes reply;  // Reply and Late
};

// The line between host and device: ddsim's device, and exchange `faultAt` (1-based over the
// operation; 0: none) going wrong as `fault` says. Counts what reaches the device.
struct Line {
    ddsim::Responder device{ddsim::factoryDevice(), {}};
    std::size_t exchanges = 0;
    std::size_t faultAt = 0;
    Fault fault = Fault::ReplyLost;
    std::map<std::uint8_t, int> changesDelivered;  // per command that changes the device
    std::function<void()> afterChange;             // the clean run records the device's states here
    std::function<void()> beforeExchange;          // ... and the host's values here

    Answer answer(const Bytes& request) {
        if (beforeExchange) beforeExchange();
        const bool faulted = ++exchanges == faultAt;
        if (faulted && fault == Fault::ErrorCode) return {Answer::Reply, statusReply(request, kAccessRestricted, 0)};
        if (faulted && fault == Fault::CommunicationError) return {Answer::Reply, statusReply(request, kFramingError, 0)};
        if (faulted && fault == Fault::ClosedBeforeReply) return {Answer::HangUp, {}};
        const std::optional<Bytes> reply = deliver(request);
        if (!reply) return {Answer::None, {}};
        if (!faulted) return {Answer::Reply, *reply};
        switch (fault) {
            case Fault::ReplyLost: return {Answer::None, {}};
            case Fault::DelayedPastTimeout: return {Answer::Late, *reply};
            case Fault::ClosedAfterCarriedOut: return {Answer::HangUp, {}};
            default: return {Answer::Reply, garbled(*reply, fault)};
        }
    }

private:
    std::optional<Bytes> deliver(const Bytes& request) {
        const std::optional<ddsim::RequestFrame> frame = ddsim::parseRequest(request);
        const ddsim::Command* command = frame ? ddsim::findCommand(frame->command) : nullptr;
        std::optional<Bytes> reply = device.respond(request);
        // Command 11 finds the device by its tag and changes nothing (ddsim files it with the
        // commands, HART with the identity reads).
        if (command && command->operation != ddsim::Operation::Read && command->number != 11) {
            ++changesDelivered[command->number];
            if (afterChange) afterChange();
        }
        return reply;
    }
};

// The line as a transport: what the HART-IP client reports for each failure. It drops the
// connection at a time-out, so a late reply never reaches the link: it is a lost one.
class FaultingTransport final : public Transport {
public:
    explicit FaultingTransport(Line& line) : line_(line) {}

    Bytes exchange(const Bytes& request) override {
        Answer a = line_.answer(request);
        switch (a.kind) {
            case Answer::Reply: return std::move(a.reply);
            case Answer::None:
            case Answer::Late: throw TransportError("no answer within 20 ms");
            case Answer::HangUp: break;
        }
        throw TransportError("the connection was closed by the server");
    }

private:
    Line& line_;
};

// The line behind a HART-IP server in the test, for the HART-IP client itself: a late reply comes
// 2.5 reply time-outs late, a hang-up closes the connection.
class FaultingServer {
public:
    static constexpr std::chrono::milliseconds kReplyTimeout{100};  // a normal reply keeps it on a loaded machine

    explicit FaultingServer(Line& line)
        : server_([this, &line](const Bytes& request) -> std::optional<Bytes> {
              Answer a = line.answer(request);
              server_.hangUpOn(a.kind == Answer::HangUp ? request[(request[0] & 0x80) ? 6 : 2] : kNoCommand);
              if (a.kind == Answer::Late) std::this_thread::sleep_for(kReplyTimeout * 5 / 2);
              if (a.kind == Answer::Reply || a.kind == Answer::Late) return std::move(a.reply);
              return std::nullopt;
          }) {}

    std::unique_ptr<Transport> client() const {
        HartIpTimeouts timeouts;
        timeouts.reply = kReplyTimeout;
        timeouts.session = std::chrono::milliseconds(500);
        return std::make_unique<HartIpClient>(parseHartIpUrl(server_.url()), timeouts);
    }

private:
    static constexpr std::uint8_t kNoCommand = 255;  // no command of the device
    hartip_server::Server server_;
};

// What an operation came to, as the host tells it.
enum class Outcome { Done, Refused, Unknown, Failed };
const char* nameOf(Outcome o) {
    switch (o) {
        case Outcome::Done: return "done";
        case Outcome::Refused: return "refused";
        case Outcome::Unknown: return "unknown";
        case Outcome::Failed: return "failed";
    }
    return "?";
}

// The host's values of every variable but the reply status bytes (which every reply sets).
using HostValues = std::map<std::string, Variant>;
const std::set<std::string> kStatusVariables = {"response_code", "comm_status", "device_status"};

std::vector<std::string> variableNames(const Host& host) {
    std::vector<std::string> out;
    for (const auto& view : host.registered())
        if (auto* v = dynamic_cast<memory::VariableDefinitionObject*>(view.get())) {
            std::string name = state<memory::ItemReferenceObject>(v->reference)->name;
            if (!kStatusVariables.contains(name)) out.push_back(std::move(name));
        }
    return out;
}

HostValues valuesOf(const Host& host, const std::vector<std::string>& names) {
    HostValues out;
    for (const std::string& name : names) out[name] = host.value(name);
    return out;
}

// What the host reports besides the outcome: its words, and the values it says it could not
// read again after a write that was done (they keep what the host had).
struct Told {
    std::string what;
    std::set<std::string> stale;
};

// Runs the operation and tells its outcome as the host reports it.
using Body = std::function<Outcome(const std::shared_ptr<DeviceLink>&, Host&, Told& told)>;

struct Operation {
    std::string name;
    std::function<void(Host&)> prepare;  // what the user set in the host before
    Body run;
    enum Kind { Reads, Writes, Runs } kind = Reads;
    // Writes: the variable; one command changes the device, and refused or failed it changed nothing.
    std::string written;
    // Writes: a refused or unknown write is followed by a read-back, so the host shows the device's
    // value: the value asked for exactly when the device took it.
    bool readsBack = false;
    std::optional<std::string> tag;  // find the device by its tag instead of its polling address
};

// One run of `op` on a fresh host and device; `line` says where the fault goes.
struct Point {
    Outcome outcome = Outcome::Done;
    Told told;
    DeviceState device;
    HostValues host;
    std::size_t exchanges = 0;
    std::map<std::uint8_t, int> changes;
    // The clean run only: every state the device passed through, every value a variable held.
    std::vector<DeviceState> deviceStates;
    std::map<std::string, std::vector<Variant>> valuesSeen;
    // The clean run only: the same operation once more, from the device state the first left. A
    // unit write is done once but changes what the next read gives: the device converted the
    // values it stores in that unit.
    DeviceState deviceTwice;
    HostValues hostTwice;
    // After the faulted run, the same operation again without a fault, on the same host and link.
    Outcome again = Outcome::Done;
    Told againTold;
    DeviceState deviceAgain;
    HostValues hostAgain;
};

Ptr<IDDDataModel> component() { return make<IDDDataModel, shell::DDDataModel>(); }

Outcome outcomeOf(const std::function<void()>& run, const DeviceLink& link, std::string& what) {
    const std::size_t from = link.log().size();
    try {
        run();
    } catch (const OutcomeUnknownError& e) {
        what = e.what();
        return Outcome::Unknown;
    } catch (const LinkError& e) {
        what = e.what();
        return Outcome::Failed;
    }
    for (std::size_t i = from; i < link.log().size(); ++i)
        if (link.log()[i].commStatus != 0 || isError(link.log()[i].responseCode)) return Outcome::Refused;
    return Outcome::Done;
}

// The outcome of what the link's calls in `run` came to: its errors, or the response codes.
Body byLink(std::function<void(DeviceLink&, Host&)> run) {
    return [run](const std::shared_ptr<DeviceLink>& link, Host& host, Told& told) {
        return outcomeOf([&] { run(*link, host); }, *link, told.what);
    };
}

// `overHartIp`: through the HART-IP client and a server in the test, else the in-test transport.
Point runOnce(const Operation& op, std::size_t faultAt, Fault fault, bool clean, bool overHartIp = false) {
    Host host;
    host.load(component());
    host.initAll();
    host.record(false);
    const std::vector<std::string> names = variableNames(host);
    Line line;
    line.faultAt = faultAt;
    line.fault = fault;
    Point r;
    if (clean) {
        r.deviceStates.push_back(stateOf(line.device));
        line.afterChange = [&] { r.deviceStates.push_back(stateOf(line.device)); };
        line.beforeExchange = [&] {
            for (const auto& [name, value] : valuesOf(host, names)) r.valuesSeen[name].push_back(value);
        };
    }
    LinkOptions options;
    options.expected = DeviceIdentity{0x11, 0x0C, 2};
    options.tag = op.tag;
    std::optional<FaultingServer> server;
    if (overHartIp) server.emplace(line);
    auto link = std::make_shared<DeviceLink>(
        host, server ? server->client() : std::make_unique<FaultingTransport>(line), options);
    host.connect(link);
    op.prepare(host);
    if (clean)
        for (const auto& [name, value] : valuesOf(host, names)) r.valuesSeen[name].push_back(value);
    r.outcome = op.run(link, host, r.told);
    r.device = stateOf(line.device);
    r.host = valuesOf(host, names);
    r.exchanges = line.exchanges;
    r.changes = line.changesDelivered;
    if (clean) {
        for (const auto& [name, value] : r.host) r.valuesSeen[name].push_back(value);
        op.prepare(host);
        Told told;
        const Outcome twice = op.run(link, host, told);
        EXPECT_EQ(twice, Outcome::Done) << op.name << " once more: " << told.what;
        host.makeCurrent();
        r.deviceTwice = stateOf(line.device);
        r.hostTwice = valuesOf(host, names);
        for (const auto& [name, value] : r.hostTwice) r.valuesSeen[name].push_back(value);
        line.afterChange = nullptr;
        line.beforeExchange = nullptr;
    } else {
        line.faultAt = 0;
        op.prepare(host);
        r.again = op.run(link, host, r.againTold);
        host.makeCurrent();
        r.deviceAgain = stateOf(line.device);
        r.hostAgain = valuesOf(host, names);
    }
    host.connect(nullptr);
    return r;
}

// The variables whose values differ.
std::string differences(const HostValues& a, const HostValues& b) {
    std::string out;
    for (const auto& [name, value] : a)
        if (!(b.at(name) == value)) out += " " + name;
    return out;
}
std::string differences(const DeviceState& a, const DeviceState& b) {
    std::string out;
    for (const auto& [name, value] : a)
        if (b.at(name) != value) out += " " + name;
    return out;
}

// Every invariant at one point; the findings, empty when it held.
std::vector<std::string> check(const Operation& op, const Point& clean, const Point& r) {
    std::vector<std::string> findings;
    const auto expect = [&](bool holds, const std::string& text) {
        if (!holds) findings.push_back(text);
    };
    const DeviceState& before = clean.deviceStates.front();
    // No write reaches the device more often than in the run without faults.
    for (const auto& [command, count] : r.changes)
        expect(count <= (clean.changes.contains(command) ? clean.changes.at(command) : 0),
               "command " + std::to_string(command) + " reached the device " + std::to_string(count) + " times");
    // The device is where the clean run passed; the host holds nothing the device never sent.
    expect(std::find(clean.deviceStates.begin(), clean.deviceStates.end(), r.device) != clean.deviceStates.end(),
           "the device is in a state the operation never leads to:" + differences(r.device, clean.device));
    for (const auto& [name, value] : r.host) {
        if (name == op.written) continue;  // checked below, against the value asked for
        const auto& seen = clean.valuesSeen.at(name);
        expect(std::find(seen.begin(), seen.end(), value) != seen.end(), "the host holds a value of " + name +
                                                                             " the device never gave");
    }
    // At most one more exchange than the clean run, the one retry of a faulted read, and a read-back.
    expect(r.exchanges <= clean.exchanges + 1 + (op.readsBack ? clean.exchanges : 0), std::to_string(r.exchanges) + " exchanges, the clean run made " +
                                                    std::to_string(clean.exchanges));
    // The outcome is the device's truth.
    switch (r.outcome) {
        case Outcome::Done: {
            expect(r.device == clean.device, "done, but the device holds:" + differences(r.device, clean.device));
            // Values the host says it could not read again keep what it had (checked above).
            HostValues host = r.host, expected = clean.host;
            for (const std::string& name : r.told.stale) host.erase(name), expected.erase(name);
            expect(host == expected, "done, but the host holds:" + differences(host, expected));
            break;
        }
        case Outcome::Refused:
        case Outcome::Failed:
            if (op.kind == Operation::Writes)
                expect(r.device == before, std::string(nameOf(r.outcome)) + ", but the device changed:" +
                                               differences(r.device, before));
            [[fallthrough]];
        case Outcome::Unknown:
            expect(r.outcome != Outcome::Unknown || op.kind != Operation::Reads,
                   "a read or identification whose outcome is unknown");
            if (op.kind != Operation::Writes) break;
            if (op.readsBack && r.outcome != Outcome::Failed) {
                // Read back: the host shows the value asked for exactly when the device holds it.
                expect((r.host.at(op.written) == clean.host.at(op.written)) == (r.device == clean.device),
                       std::string(nameOf(r.outcome)) + " and read back, but the host shows " +
                           (r.device == clean.device ? "the old value and the device took the new one"
                                                     : "the value asked for and the device kept its own"));
            } else {
                // Not written (or not known to be): the host keeps the value it had.
                expect(!(r.host.at(op.written) == clean.host.at(op.written)),
                       std::string(nameOf(r.outcome)) + ", but the host holds the value asked for");
            }
            break;
    }
    // The host stays usable: the same operation again, without a fault, ends as the clean run does
    // from where the faulted run left the device (carried out: as the clean run's second time).
    const bool carriedOut = r.device == clean.device && clean.device != before;
    const DeviceState& deviceNext = carriedOut ? clean.deviceTwice : clean.device;
    const HostValues& hostNext = carriedOut ? clean.hostTwice : clean.host;
    expect(r.again == clean.outcome, std::string("the next run is ") + nameOf(r.again) + ": " + r.againTold.what);
    expect(r.deviceAgain == deviceNext, "after the next run the device holds:" + differences(r.deviceAgain, deviceNext));
    expect(r.hostAgain == hostNext, "after the next run the host holds:" + differences(r.hostAgain, hostNext));
    return findings;
}

// Sets what an upload gave: `ddhost run` uploads before a method runs.
std::function<void(Host&)> settingAll(HostValues values) {
    return [values = std::move(values)](Host& host) {
        for (const auto& [name, value] : values)
            if (!value.isEmpty()) host.setValue(name, value);
    };
}

// The operations of ddhost's device commands; `uploaded`: the device's values from an upload.
std::vector<Operation> operations(const HostValues& uploaded, const std::vector<std::string>& methods) {
    const auto nothing = [](Host&) {};
    const auto reads = [nothing](std::string name, std::function<void(DeviceLink&)> run) {
        return Operation{std::move(name), nothing, byLink([run](DeviceLink& link, Host&) { run(link); }),
                         Operation::Reads, {}, false, {}};
    };
    // As `ddhost write` does: the read that carries the variable first (the write request carries
    // values that go with it), and no write after a refused read.
    const auto write = [nothing](std::string variable, Variant value) {
        return Operation{"write " + variable, nothing,
                         byLink([variable, value](DeviceLink& link, Host&) {
                             const std::size_t from = link.log().size();
                             link.read(variable);
                             for (std::size_t i = from; i < link.log().size(); ++i)
                                 if (isError(link.log()[i].responseCode)) return;
                             link.write(variable, value);
                         }),
                         Operation::Writes, variable, false, {}};
    };
    Operation byTag = reads("identify by tag", [](DeviceLink& link) { link.identify(); });
    byTag.tag = uploaded.at("tag").text();
    std::vector<Operation> ops = {
        reads("identify", [](DeviceLink& link) { link.identify(); }),
        byTag,
        reads("upload", [](DeviceLink& link) { link.upload(); }),
        reads("read level_damping", [](DeviceLink& link) { link.read("level_damping"); }),
        reads("read z_distance", [](DeviceLink& link) { link.read("z_distance"); }),
        reads("read tag", [](DeviceLink& link) { link.read("tag"); }),
        write("level_damping", Variant(2.5f)),                  // plain
        write("z_distance", Variant(4.25f)),                    // matrix, command 145 at its position
        write("message", Variant(std::string("FAULT SWEEP"))),  // packed ASCII
        write("date", Variant(std::string("13.12.2026"))),      // date
        write("calibration_unit", Variant(Int16{44})),          // enumeration
    };
    // A matrix parameter written through its post-edit method, as the user edits it.
    HostValues edited = uploaded;
    edited["z_distance"] = Variant(4.25f);
    ops.push_back({"run post_edit_V7H1 (z_distance edited)", settingAll(edited),
                   byLink([](DeviceLink&, Host& host) { host.runMethod("post_edit_V7H1"); }), Operation::Runs, {}, false, {}});
    // A run the user aborts after its first send: the abort method sends too.
    ops.push_back({"run post_edit_V2H2 aborted after its first send",
                   [all = settingAll(uploaded)](Host& host) {
                       all(host);
                       host.setAbortAfterSend(1);
                       host.setAbortMethods({"__QBX__ResetCCFMethod"});
                   },
                   byLink([](DeviceLink&, Host& host) { host.runMethod("post_edit_V2H2"); }), Operation::Runs, {}, false, {}});
    // Every method on the uploaded values.
    for (const std::string& method : methods)
        ops.push_back({"run " + method, settingAll(uploaded),
                       byLink([method](DeviceLink&, Host& host) { host.runMethod(method); }), Operation::Runs, {},
                       false, {}});
    return ops;
}

Outcome outcomeOf(session::WriteStatus status) {
    switch (status) {
        case session::WriteStatus::Written: return Outcome::Done;
        case session::WriteStatus::Refused: return Outcome::Refused;
        case session::WriteStatus::Unknown: return Outcome::Unknown;
        case session::WriteStatus::Rejected:
        case session::WriteStatus::LinkFailure: break;
    }
    return Outcome::Failed;
}

// The outcome that serve's API answers for a write or a run.
Outcome outcomeOf(const std::string& answered) {
    if (answered == "written" || answered == "finished") return Outcome::Done;
    if (answered == "refused") return Outcome::Refused;
    if (answered == "unknown") return Outcome::Unknown;
    return Outcome::Failed;
}

// The session's write as `ddhost write` makes it (identified, then the device's values read
// first), serve's write and serve's method runs on uploaded values.
std::vector<Operation> sessionOperations(const HostValues& uploaded) {
    const auto nothing = [](Host&) {};
    std::vector<Operation> ops;
    const std::vector<std::pair<std::string, nlohmann::json>> writes = {
        {"level_damping", 3}, {"z_distance", 4.25}, {"message", "FAULT SWEEP"}, {"date", "13.12.2026"},
        {"calibration_unit", 44}};
    for (const auto& [variable, input] : writes)
        ops.push_back({"session write " + variable, nothing,
                       [variable, input](const std::shared_ptr<DeviceLink>& link, Host& host, Told& told) {
                           try {
                               link->identify();
                           } catch (const LinkError& e) {
                               told.what = e.what();
                               return Outcome::Failed;
                           }
                           session::WriteChannel channel;
                           channel.link = link.get();
                           channel.readFirst = true;
                           const session::WriteOutcome outcome = session::writeVariable(host, variable, input, channel);
                           told.what = outcome.message;
                           return outcomeOf(outcome.status);
                       },
                       Operation::Writes, variable, true, {}});
    for (const auto& [variable, input] : writes)
        ops.push_back({"serve write " + variable, settingAll(uploaded),
                       [variable, input](const std::shared_ptr<DeviceLink>& link, Host& host, Told& told) {
                           ddhost::serve::ServeHost serve(host, kernelInformation(), link);
                           const ddhost::serve::Reply reply = serve.write(variable, input, "en");
                           told.what = reply.body.value("message", "");
                           for (const std::string& item : reply.body.value("stale", std::vector<std::string>{}))
                               told.stale.insert(item);
                           return outcomeOf(reply.body.value("outcome", ""));
                       },
                       Operation::Writes, variable, true, {}});
    for (const std::string method : {"post_edit_V7H1", "post_edit_V2H2", "__QBX__ResetCCFMethod"})
        ops.push_back({"serve run " + method, settingAll(uploaded),
                       [method](const std::shared_ptr<DeviceLink>& link, Host& host, Told& told) {
                           ddhost::serve::ServeHost serve(host, kernelInformation(), link);
                           if (serve.startRun(method).status != 202) return Outcome::Failed;
                           // The worker thread ends the run; no time-out of the line is waited for.
                           while (serve.runState().body["running"] == true)
                               std::this_thread::sleep_for(std::chrono::microseconds(200));
                           const nlohmann::json state = serve.runState().body;
                           told.what = state.dump();
                           return outcomeOf(state.value("outcome", ""));
                       },
                       Operation::Runs, {}, false, {}});
    return ops;
}

std::vector<std::string> methodNames() {
    Host host;
    host.load(component());
    host.initAll();
    std::vector<std::string> out;
    for (const auto& view : host.registered())
        if (auto* m = dynamic_cast<memory::MethodDefinitionObject*>(view.get()))
            out.push_back(state<memory::ItemReferenceObject>(m->reference)->name);
    return out;
}

struct Tally {
    std::size_t operations = 0, exchanges = 0, points = 0;
    std::vector<std::string> findings;
};

// Every exchange of every operation, faulted in every way of `faults`: the clean runs first, then
// the points on up to four threads (each point has a host and a device of its own).
Tally sweep(const std::vector<Operation>& ops, const std::vector<Fault>& faults, bool overHartIp) {
    Tally t;
    const auto start = std::chrono::steady_clock::now();
    std::vector<Point> clean;
    struct Job {
        std::size_t op, exchange;
        Fault fault;
    };
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        clean.push_back(runOnce(ops[i], 0, Fault::ReplyLost, true));
        // A clean run that is not done would leave the checks of "done" untried.
        EXPECT_EQ(clean.back().outcome, Outcome::Done) << ops[i].name << ": " << clean.back().told.what;
        EXPECT_TRUE(clean.back().told.stale.empty()) << ops[i].name << ": a value not read again without a fault";
        for (std::size_t n = 1; n <= clean.back().exchanges; ++n)
            for (Fault fault : faults) jobs.push_back({i, n, fault});
        ++t.operations;
        t.exchanges += clean.back().exchanges;
    }
    t.points = jobs.size();
    std::atomic<std::size_t> next{0};
    std::mutex found;
    const auto work = [&] {
        for (std::size_t j; (j = next++) < jobs.size();) {
            const Job& job = jobs[j];
            const Operation& op = ops[job.op];
            const Point r = runOnce(op, job.exchange, job.fault, false, overHartIp);
            for (const std::string& f : check(op, clean[job.op], r)) {
                std::lock_guard lock(found);
                t.findings.push_back(op.name + ", exchange " + std::to_string(job.exchange) + " " + nameOf(job.fault) +
                                     " (" + nameOf(r.outcome) + (r.told.what.empty() ? "" : ": " + r.told.what) + "): " + f);
            }
        }
    };
    std::vector<std::thread> helpers(std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1);
    for (std::thread& helper : helpers) helper = std::thread(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    std::sort(t.findings.begin(), t.findings.end());

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ device fault sweep ] " << (overHartIp ? "over HART-IP: " : "") << t.operations << " operations, "
              << t.exchanges << " exchanges x " << faults.size() << " fault kinds: " << t.points << " points, "
              << t.findings.size() << " findings, " << seconds << " s\n";
    for (std::size_t i = 0; i < t.findings.size() && i < 40; ++i) ADD_FAILURE() << t.findings[i];
    return t;
}

HostValues uploaded() {
    const Operation upload{"upload", [](Host&) {}, byLink([](DeviceLink& link, Host&) { link.upload(); }),
                           Operation::Reads, {}, false, {}};
    return runOnce(upload, 0, Fault::ReplyLost, true).host;
}

TEST(DeviceFaultSweep, EveryExchangeOfEveryOperationFaultedAndTheHostStillTellsTheDevicesTruth) {
    const std::vector<std::string> methods = methodNames();
    const Tally t = sweep(operations(uploaded(), methods), {kFaults.begin(), kFaults.end()}, false);
    EXPECT_EQ(t.operations, 13 + methods.size());
    EXPECT_EQ(t.points, t.exchanges * kFaults.size());
    EXPECT_TRUE(t.findings.empty()) << t.findings.size() << " findings";
}

TEST(DeviceFaultSweep, TheSessionsWriteOutcomeAndServesWriteAndRunTellTheDevicesTruth) {
    const std::vector<Operation> ops = sessionOperations(uploaded());
    const Tally t = sweep(ops, {kFaults.begin(), kFaults.end()}, false);
    EXPECT_EQ(t.operations, ops.size());
    EXPECT_TRUE(t.findings.empty()) << t.findings.size() << " findings";
}

// The line's faults once more through the HART-IP client: a late reply is not taken for the next
// one, and a closed connection is followed by a new session that carries the next operation.
TEST(DeviceFaultSweep, OverHartIpALateReplyOrAClosedConnectionLeavesTheHostRight) {
    const HostValues values = uploaded();
    std::vector<Operation> ops;
    for (const Operation& op : operations(values, {}))
        if (op.name == "read tag" || op.name == "write level_damping" || op.name.starts_with("run post_edit_V7H1"))
            ops.push_back(op);
    for (const Operation& op : sessionOperations(values))
        if (op.name == "session write level_damping" || op.name == "serve write z_distance") ops.push_back(op);
    const Tally t = sweep(ops,
                          {Fault::ReplyLost, Fault::ChecksumGarbled, Fault::DelayedPastTimeout, Fault::ClosedBeforeReply,
                           Fault::ClosedAfterCarriedOut},
                          true);
    EXPECT_EQ(t.operations, 5u);
    EXPECT_TRUE(t.findings.empty()) << t.findings.size() << " findings";
}

}  // namespace
