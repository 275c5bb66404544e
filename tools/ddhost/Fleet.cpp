// ddhost fleet: the plant's devices watched together, their records in the fleet's store. This
// file reads the subcommands' arguments and prints the store's records; the store is fleet/.
#include <pwd.h>
#include <unistd.h>

#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fleet/Engine.h"
#include "fleet/Migrate.h"
#include "fleet/Store.h"
#include "tools/ddhost/Arguments.h"
#include "tools/ddhost/Commands.h"

namespace ddhost {

namespace {

using nlohmann::json;

// Options shared by the devices, findings, audit, approve and engine migrate subcommands; engine
// stays empty unless --engine is given, and open then picks the default URL.
struct FleetOptions {
    std::string engine;
    bool json = false;
    bool all = false;
    Args positional;
};

// Reads args from index from onward: --engine is tried first, then the flags, and any other word
// starting with "--" is a usage failure; everything else, single-dash words included, becomes a
// positional argument in order.
FleetOptions parseOptions(const Args& args, std::size_t from, bool takesAll) {
    FleetOptions options;
    for (std::size_t at = from; at < args.size(); ++at) {
        if (auto url = optionValue(args, at, "--engine")) {
            options.engine = *url;
        } else if (args[at] == "--json") {
            options.json = true;
        } else if (takesAll && args[at] == "--all") {
            options.all = true;
        } else if (args[at].starts_with("--")) {
            throw Failure(ExitUsage, "fleet: unknown option " + args[at]);
        } else {
            options.positional.push_back(args[at]);
        }
    }
    return options;
}

// An empty url means the default engine URL; an invalid_argument from opening becomes a usage
// failure, while other exceptions pass through to runFleet.
std::unique_ptr<fleet::Engine> open(const std::string& url) {
    try {
        return fleet::openEngine(url.empty() ? fleet::defaultEngineUrl() : url);
    } catch (const std::invalid_argument& e) {
        throw Failure(ExitUsage, std::string("fleet: ") + e.what());
    }
}

// The user of the command line: the system's name for who runs it.
std::string systemUser() {
    // When the effective uid has no password entry, or the entry has no name, the uid number is
    // used instead, for example "uid 1001".
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name) return entry->pw_name;
    return "uid " + std::to_string(::geteuid());
}

// Uppercase hex padded with zeros to at least width digits: hex(10, 2) gives "0A", while hex(300,
// 2) gives "12C" because setw only sets a minimum.
std::string hex(int value, int width) {
    std::ostringstream out;
    out << std::uppercase << std::hex << std::setw(width) << std::setfill('0') << value;
    return out.str();
}

int devices(Context& context, const FleetOptions& options) {
    auto engine = open(options.engine);
    fleet::Store store(*engine);
    auto found = store.devices();
    // With --json every device becomes one object in an array printed with two-space indentation;
    // otherwise each device gets one line.
    if (options.json) {
        json list = json::array();
        for (const fleet::DeviceRecord& d : found) {
            // category is null for a device that is not described, so every object carries the
            // same keys.
            list.push_back({{"line", d.line},
                            {"address", d.address},
                            {"device_id", d.deviceId},
                            {"tag", d.tag},
                            {"area", d.area},
                            {"identity",
                             {{"manufacturer", d.manufacturer}, {"device_type", d.deviceType}, {"device_revision", d.deviceRevision}}},
                            {"described", d.described},
                            {"category", d.described ? json(d.category) : json(nullptr)},
                            {"drift", d.drift},
                            {"last_seen", d.lastSeen}});
        }
        context.out << list.dump(2) << "\n";
        return ExitOk;
    }
    for (const fleet::DeviceRecord& d : found) {
        // An empty tag prints as "-", and manufacturer and device type as at least two hex digits,
        // e.g. 26/0A rev 3.
        context.out << d.line << "  " << d.address << "  " << d.deviceId << "  " << (d.tag.empty() ? "-" : d.tag) << "  "
                    << hex(d.manufacturer, 2) << "/" << hex(d.deviceType, 2) << " rev " << d.deviceRevision << "  "
                    << (d.described ? d.category : "not described") << (d.drift ? "  drift" : "") << "  last seen "
                    << d.lastSeen << "\n";
    }
    // The hint follows the empty listing in text mode only; the JSON form prints an empty array
    // instead.
    if (found.empty()) context.out << "no devices found yet (ddhost fleet run --plant FILE)\n";
    return ExitOk;
}

int findings(Context& context, const FleetOptions& options) {
    auto engine = open(options.engine);
    fleet::Store store(*engine);
    auto all = store.findings();
    if (options.json) {
        json list = json::array();
        for (const fleet::FindingRecord& f : all) {
            // detail is held as JSON text, so it is parsed and nested as a value rather than
            // printed as an escaped string.
            list.push_back({{"device_id", f.deviceId}, {"kind", f.kind}, {"detail", json::parse(f.detail)}, {"time", f.time}});
        }
        context.out << list.dump(2) << "\n";
        return ExitOk;
    }
    for (const fleet::FindingRecord& f : all) context.out << f.time << "  " << f.deviceId << "  " << f.kind << "  " << f.detail << "\n";
    return ExitOk;
}

int audit(Context& context, const FleetOptions& options) {
    auto engine = open(options.engine);
    fleet::Store store(*engine);
    auto trail = store.auditTrail();
    // Absent old or new values become JSON null; the text form below prints them as "-".
    auto orNull = [](const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); };
    if (options.json) {
        json list = json::array();
        for (const fleet::AuditRecord& r : trail) {
            list.push_back({{"who", r.who},
                            {"front_end", r.frontEnd},
                            {"device_id", r.deviceId},
                            {"variable", r.variable},
                            {"old_value", orNull(r.oldValue)},
                            {"new_value", orNull(r.newValue)},
                            {"outcome", r.outcome},
                            {"time", r.time}});
        }
        context.out << list.dump(2) << "\n";
        return ExitOk;
    }
    for (const fleet::AuditRecord& r : trail) {
        context.out << r.time << "  " << r.who << " (" << r.frontEnd << ")  " << r.deviceId << "  " << r.variable << "  "
                    << r.oldValue.value_or("-") << " -> " << r.newValue.value_or("-") << "  " << r.outcome << "\n";
    }
    return ExitOk;
}

int approve(Context& context, const FleetOptions& options) {
    // Exactly one of --all and a single id is required: the test is true when both --all and an id
    // are given, when neither is, or when two or more ids are given.
    if (options.all == !options.positional.empty() || options.positional.size() > 1) {
        throw Failure(ExitUsage, "fleet approve: give one DEVICE-ID or --all");
    }
    auto engine = open(options.engine);
    fleet::Store store(*engine);
    std::vector<std::string> ids;
    if (options.all) {
        // --all selects only described devices; the others are skipped without a message.
        for (const fleet::DeviceRecord& d : store.devices()) {
            if (d.described) ids.push_back(d.deviceId);
        }
    } else {
        ids = options.positional;
    }
    std::string who = systemUser();
    int missing = 0;
    for (const std::string& id : ids) {
        // A false return counts as missing and is reported on stderr, and the loop goes on to the
        // next id.
        if (store.approve(id, who, std::nullopt)) {
            context.out << id << ": approved its configuration read at " << store.configuration(id)->time << "\n";
        } else {
            std::cerr << "ddhost: fleet approve: " << id << ": no configuration read yet\n";
            ++missing;
        }
    }
    if (ids.empty()) context.out << "no described devices to approve\n";
    // Any id without a configuration read makes the whole command fail, even when other ids were
    // approved.
    return missing ? ExitFailed : ExitOk;
}

int migrate(Context& context, const FleetOptions& options) {
    // Both engines come from the positionals, so --engine is refused here rather than ignored.
    if (options.positional.size() != 2 || !options.engine.empty()) {
        throw Failure(ExitUsage, "fleet engine migrate FROM TO: two engine URLs (sqlite:PATH, postgresql://...)");
    }
    auto from = open(options.positional[0]);
    auto to = open(options.positional[1]);
    for (const auto& [table, count] : fleet::copyStore(*from, *to)) context.out << table << ": " << count << " rows copied\n";
    return ExitOk;
}

}  // namespace

int runFleet(Context& context, const Args& args) {
    if (args.empty()) throw Failure(ExitUsage, "fleet: which? run, devices, findings, audit, approve, engine migrate");
    const std::string& what = args[0];
    try {
        if (what == "devices") return devices(context, parseOptions(args, 1, false));
        if (what == "findings") return findings(context, parseOptions(args, 1, false));
        if (what == "audit") return audit(context, parseOptions(args, 1, false));
        if (what == "approve") return approve(context, parseOptions(args, 1, true));
        // run parses only --engine itself and hands every other argument, in order, to
        // runFleetWorker, which checks them.
        if (what == "run") {
            std::string engine;
            Args rest;
            for (std::size_t at = 1; at < args.size(); ++at) {
                if (auto url = optionValue(args, at, "--engine")) {
                    engine = *url;
                } else {
                    rest.push_back(args[at]);
                }
            }
            // The engine opened here is dropped at once; only a failure matters, which open turns
            // into a usage failure when it is an invalid_argument.
            if (engine.empty()) open(engine);  // the default's folder is known, or this says why not
            return runFleetWorker(context, rest, engine.empty() ? fleet::defaultEngineUrl() : engine);
        }
        // engine without migrate, or with nothing after it, falls through to the
        // unknown-subcommand failure below.
        if (what == "engine" && args.size() > 1 && args[1] == "migrate") return migrate(context, parseOptions(args, 2, false));
    } catch (const fleet::EngineError& e) {
        throw Failure(ExitFailed, std::string("fleet: ") + e.what());
    }
    throw Failure(ExitUsage, "fleet " + what + ": unknown (run, devices, findings, audit, approve, engine migrate)");
}

}  // namespace ddhost
