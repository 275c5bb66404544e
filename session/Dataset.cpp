/*
 * Builds, stores, checks and compares configuration datasets of a device component.
 * configurationVariables picks the writable variables that a write command or a post-edit method
 * sets. captureDataset reads those into configuration and the other read-only variables into
 * snapshot. datasetJson and parseDataset move a Dataset to and from its JSON form, and
 * readDatasetFile and writeDatasetFile move it to and from disk. applyDataset and refusedValues
 * put a dataset's values into the host and check each one, and compareDatasets lists the variables
 * whose values differ. Float values are kept at the shortest text that reads back as the same
 * 32-bit float, and sameValue compares at that precision.
 */
#include "session/Dataset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <set>

#include "wire/HartCodec.h"
#include "wire/HartLink.h"
#include "session/CommandLookup.h"
#include "session/FileDescriptor.h"
#include "session/FileReplace.h"
#include "session/ReadView.h"
#include "session/TextEscape.h"
#include "session/WritePolicy.h"

namespace session {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using platform::VarType;
using platform::Variant;

namespace {


// The positions of the array that index variable `index` selects from, with the variable at each.
std::vector<std::pair<Int16, std::string>> elementsOf(Host& host, const std::string& index) {
    host.state().item(index, true);
    auto* variable = host.variable(index);
    // Each link in this chain may be missing; any gap gives an empty list rather than an error.
    auto* type = variable ? state<TypeDescriptorObject>(variable->type) : nullptr;
    auto* array = type ? state<ArrayDefinitionObject>(type->indexedArray) : nullptr;
    auto* list = array ? state<ArrayEntryListObject>(array->elements) : nullptr;
    std::vector<std::pair<Int16, std::string>> out;
    for (const auto& e : list ? list->items : std::vector<Ptr<ArrayEntry>>{}) {
        auto* entry = state<ArrayEntryObject>(e);
        auto* reference = entry && entry->reference ? state<ItemReferenceObject>(*entry->reference) : nullptr;
        // Entries without a reference are left out.
        if (reference) out.emplace_back(entry->index, reference->name);
    }
    return out;
}

// Every variable that a write command's request carries, with the first such command. Of an
// indexed write, the element at each position and the unit variables it carries with it: the
// index itself and the placeholders that fill the unit slot of a value without a unit are not.
std::map<std::string, std::string> carriedByWrites(Host& host, const ReadView& units) {
    // Goes through inspectCommand, so these lookups leave the diagnostic log as it was.
    auto computed = [&](const std::string& command) { return inspectCommand(host, command); };
    std::map<std::string, std::string> out;
    std::string carrier;
    // try_emplace keeps the first carrier a variable was found in; later commands never overwrite
    // it.
    auto take = [&](const hart::Carried& carried) {
        for (const std::string& v : carried.request)
            if (!v.empty() && v != carried.index) out.try_emplace(v, carrier);
    };
    for (const auto& [number, command] : host.state().commandsByNumber()) {
        carrier = "command " + std::to_string(number) + " " + command;
        const Ptr<CommandDefinition> definition = computed(command);
        auto* object = state<CommandDefinitionObject>(definition);
        if (!object || object->operation != hart::operationWrite) continue;
        const hart::Carried carried = hart::carriedBy(definition);
        // A write without an index variable carries a fixed set of variables, taken as they are.
        if (carried.index.empty()) {
            take(carried);
            continue;
        }
        // For an indexed write the request changes with the index, so the command is computed
        // again at each position. At position 2, selecting an element named X2, only X2 and the
        // unit variables in that request are taken. The index is restored afterwards, so the scan
        // leaves its value as it was found.
        const Variant before = host.value(carried.index);
        for (const auto& [position, element] : elementsOf(host, carried.index)) {
            host.setValue(carried.index, Variant(position));
            for (const std::string& v : hart::carriedBy(computed(command)).request)
                if (v == element || units.isUnitVariable(v)) out.try_emplace(v, carrier);
        }
        host.setValue(carried.index, before);
    }
    return out;
}

// Keeps only the entries whose view is a VariableDefinitionObject, in the order byName yields
// them.
std::vector<std::string> variableNames(Host& host) {
    std::vector<std::string> out;
    for (const auto& [name, view] : host.state().byName)
        if (dynamic_cast<VariableDefinitionObject*>(view.get())) out.push_back(name);
    return out;
}

std::optional<VariableView> viewOf(Host& host, const std::string& name) {
    try {
        return computeVariable(host, name);
    } catch (const std::exception&) {
        return std::nullopt;  // a variable the component cannot compute now is left out
    }
}

// Gives at least two upper-case hex digits: 10 gives 0x0A and 4660 gives 0x1234. The 8-byte buffer
// holds four digits with the prefix and the terminator.
std::string hex(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(value));
    return buffer;
}

std::string identityText(const DatasetComponent& c) {
    return "manufacturer " + hex(c.manufacturerId) + ", device type " + hex(c.deviceType);
}

// value, text and unit are always written; source and time only when set, so files without them
// stay as they were.
nlohmann::json valuesJson(const std::map<std::string, DatasetValue>& values) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [name, v] : values) {
        nlohmann::json& entry = out[name] = {{"value", v.value}, {"text", v.text}, {"unit", v.unit}};
        if (!v.source.empty()) entry["source"] = v.source;
        if (!v.time.empty()) entry["time"] = v.time;
    }
    return out;
}

// A text member of `object`, "" when it is absent; a DatasetError when it is not a text.
std::string textMember(const nlohmann::json& object, const char* key, const std::string& where) {
    if (!object.contains(key)) return {};
    if (!object[key].is_string()) throw DatasetError(where + "." + key + " is not a text");
    return object[key].get<std::string>();
}

// A whole number from `lowest` to `highest`: 17.9, 2^32+17 and "17" are refused, not truncated.
int wholeMember(const nlohmann::json& object, const char* key, const std::string& where, std::int64_t lowest,
                std::int64_t highest) {
    if (!object.contains(key)) throw DatasetError(where + " has no " + key);
    const nlohmann::json& v = object[key];
    // is_number_integer accepts signed and unsigned numbers but no float, so 17.0 is refused as
    // well as 17.9.
    if (!v.is_number_integer()) throw DatasetError(where + "." + key + " is not a whole number: " + v.dump());
    // Unsigned JSON numbers are checked only against highest, which is enough when lowest is 0, as
    // in every call here. For example, 70000 against 0xFFFF is out of range.
    const bool inRange = v.is_number_unsigned() ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(highest)
                                                : v.get<std::int64_t>() >= lowest && v.get<std::int64_t>() <= highest;
    if (!inRange) {
        throw DatasetError(where + "." + key + " " + v.dump() + " is out of range (" + std::to_string(lowest) + " to " +
                           std::to_string(highest) + ")");
    }
    // After the range check the value fits an int, since every call's highest is at most 0xFFFF.
    return static_cast<int>(v.get<std::int64_t>());
}

// The identity numbers as HART carries them: 16-bit manufacturer and device type, 8-bit revision.
constexpr std::int64_t kLargestCode = 0xFFFF, kLargestRevision = 0xFF;

// The source names a dataset value may carry; valuesFrom also accepts an empty source.
const std::set<std::string, std::less<>> kSources = {"device", "write", "default", "dataset", "edit"};

std::map<std::string, DatasetValue> valuesFrom(const nlohmann::json& section, const std::string& where) {
    if (!section.is_object()) throw DatasetError(where + " is not an object");
    std::map<std::string, DatasetValue> out;
    for (const auto& [name, v] : section.items()) {
        // An entry must be an object with a value member; a null value counts as present.
        if (!v.is_object() || !v.contains("value")) throw DatasetError(where + "." + name + " has no value");
        const nlohmann::json& value = v["value"];
        // The name is escaped only for messages; the map keeps it as written.
        const std::string entry = where + "." + escapeControls(name);
        if (!value.is_number() && !value.is_string() && !value.is_null())
            throw DatasetError(entry + ": the value is neither a number nor a text");
        DatasetValue parsed{value, textMember(v, "text", entry), textMember(v, "unit", entry),
                            textMember(v, "source", entry), textMember(v, "time", entry)};
        if (!parsed.source.empty() && !kSources.contains(parsed.source))
            throw DatasetError(entry + ".source \"" + escapeControls(parsed.source) + "\" is no source this host knows");
        out[name] = std::move(parsed);
    }
    return out;
}

}  // namespace

// Tries 1 to 9 significant digits and returns the first text that reads back as the same float.
// For example, 0.1 stored as a float prints 0.1 at one digit, and strtof maps that back to the
// same float, so 0.1 is returned rather than 0.100000001490116. Non-finite values and magnitudes
// beyond the float range are returned unchanged.
double shortestFloat(double value) {
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return value;
    const float stored = static_cast<float>(value);
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(stored));
        if (std::strtof(text, nullptr) == stored) return std::strtod(text, nullptr);
    }
    return static_cast<double>(stored);
}

// When either side is a float, both are compared as 32-bit floats, so 0.1 equals
// 0.100000001490116. If either magnitude exceeds the float range, the doubles are compared
// exactly. Otherwise the JSON values compare as they are, texts and integers alike.
bool sameValue(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_number() && b.is_number() && (a.is_number_float() || b.is_number_float())) {
        const double x = a.get<double>(), y = b.get<double>();
        constexpr double largest = std::numeric_limits<float>::max();
        if (!(std::fabs(x) <= largest && std::fabs(y) <= largest)) return x == y;  // no float holds them
        return static_cast<float>(x) == static_cast<float>(y);
    }
    return a == b;
}

// Non-finite doubles become null because JSON has no NaN or infinity. A Bool is true whenever it
// is not False, and Empty and objects become null.
nlohmann::json valueJson(const Variant& value) {
    switch (value.type()) {
        case VarType::I2: return value.i2();
        case VarType::I4: return value.i4();
        case VarType::R8: return std::isfinite(value.r8()) ? nlohmann::json(value.r8()) : nlohmann::json();
        case VarType::Bool: return value.boolean() != platform::False;
        case VarType::Bstr: return value.text();
        case VarType::Empty:
        case VarType::Unknown: return nullptr;
    }
    return nullptr;
}

// Integers take the smallest type that fits: 300 gives I2, 70000 gives I4 and 5000000000 gives R8.
// Booleans become True or False; null and anything else become Empty.
Variant valueVariant(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v >= INT16_MIN && v <= INT16_MAX) return Variant(static_cast<std::int16_t>(v));
        if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<std::int32_t>(v));
        return Variant(static_cast<double>(v));
    }
    if (value.is_number()) return Variant(value.get<double>());
    if (value.is_string()) return Variant(value.get<std::string>());
    if (value.is_boolean()) return Variant(value.get<bool>() ? platform::True : platform::False);
    return Variant();
}

// Keeps the writable, non-index variables the host can compute that either have a post-edit method
// or are carried by some write command, and names that carrier. The post-edit method wins when
// both exist. Unit variables come first in the result, and each group keeps variableNames order.
std::vector<ConfigurationVariable> configurationVariables(Host& host) {
    Paused quiet(host.state());
    ReadView view(host);
    const std::map<std::string, std::string> carried = carriedByWrites(host, view);
    std::vector<ConfigurationVariable> units, others;
    for (const std::string& name : variableNames(host)) {
        const std::optional<VariableView> v = viewOf(host, name);
        // An index variable selects elements of others: the host's helper, not users' data.
        if (!v || !v->writable || v->kind == TypeIndex) continue;
        ConfigurationVariable c{name, {}};
        if (!v->postEditMethods.empty())
            c.carrier = "post-edit method " + v->postEditMethods.front();
        else if (auto command = carried.find(name); command != carried.end())
            c.carrier = command->second;
        else
            continue;
        (view.isUnitVariable(name) ? units : others).push_back(std::move(c));
    }
    units.insert(units.end(), others.begin(), others.end());
    return units;
}

// Every name is checked before any value is set, so a dataset with an unknown name changes
// nothing. Configured variables that the dataset leaves out are set to Empty, and the values are
// set in the names' sorted order.
void applyDataset(Host& host, const Dataset& dataset) {
    std::set<std::string> configured;
    for (const ConfigurationVariable& c : configurationVariables(host)) configured.insert(c.name);
    for (const auto& [name, v] : dataset.configuration)
        if (!configured.contains(name))
            throw DatasetError(escapeControls(name) + " is not a configuration variable of this component");
    for (const std::string& name : configured) {
        auto given = dataset.configuration.find(name);
        host.setValue(name, given == dataset.configuration.end() ? Variant() : valueVariant(given->second.value));
    }
}

// Captures the host with source edit and one timestamp. A variable whose value equals the base's
// by sameValue keeps the base's source and time, so only real changes are stamped. Base entries
// that the capture lacks, and the snapshot, stay as they are in base.
Dataset updatedDataset(Host& host, Dataset base) {
    const std::string now = utcNow();
    for (auto& [name, value] : captureDataset(host, "en", "edit", now).configuration) {
        auto was = base.configuration.find(name);
        if (was != base.configuration.end() && sameValue(was->second.value, value.value)) {
            value.source = was->second.source;
            value.time = was->second.time;
        }
        base.configuration[name] = value;
    }
    return base;
}

// Configuration variables go to configuration and other readable, read-only ones go to snapshot;
// writable variables that are not configuration appear in neither. Variables whose value is Empty,
// or whose view cannot be computed, are skipped.
Dataset captureDataset(Host& host, std::string_view language, std::string_view source, std::string_view time) {
    std::set<std::string> configured;
    for (const ConfigurationVariable& c : configurationVariables(host)) configured.insert(c.name);
    Paused quiet(host.state());
    ReadView view(host);
    Dataset out;
    auto entry = [&](const VariableView& v) {
        nlohmann::json value = valueJson(v.value);
        // Float variables are stored at their shortest float text, so the file shows 0.1 and not
        // the double's expansion.
        if (v.kind == TypeFloat && value.is_number()) value = shortestFloat(value.get<double>());
        return DatasetValue{value, shownText(v, language), view.unit(v, language), std::string(source), std::string(time)};
    };
    for (const std::string& name : variableNames(host)) {
        if (host.value(name).isEmpty()) continue;
        const std::optional<VariableView> v = viewOf(host, name);
        if (!v) continue;
        if (configured.contains(name))
            out.configuration[name] = entry(*v);
        else if (v->readable && !v->writable)
            out.snapshot[name] = entry(*v);
    }
    return out;
}

namespace {

// The identity numbers are written only when known, so an absent one stays absent when the file is
// read back.
nlohmann::json deviceJson(const DatasetDevice& device) {
    nlohmann::json out = {{"deviceId", device.deviceId},
                          {"tag", device.tag},
                          {"longAddress", device.longAddress},
                          {"when", device.when},
                          {"host", device.host}};
    if (device.manufacturerId) out["manufacturerId"] = *device.manufacturerId;
    if (device.deviceType) out["deviceType"] = *device.deviceType;
    if (device.deviceRevision) out["deviceRevision"] = *device.deviceRevision;
    return out;
}

// An absent key gives no value; a present one that is not a whole number from 0 to highest throws,
// as in wholeMember.
std::optional<int> optionalWhole(const nlohmann::json& object, const char* key, const std::string& where,
                                 std::int64_t highest) {
    if (!object.contains(key)) return std::nullopt;
    return wholeMember(object, key, where, 0, highest);
}

}  // namespace

// Only device and write count as held by the device; every other source, the empty one included,
// counts as typed.
ValueOrigin heldByDevice(const DatasetValue& value) {
    return value.source == "device" || value.source == "write" ? ValueOrigin::HeldByDevice : ValueOrigin::Typed;
}

// Rounds only a float JSON value given for a float variable; an integer for a float variable
// passes unchanged.
nlohmann::json fileInput(const VariableView& variable, const nlohmann::json& value) {
    if (variable.kind == TypeFloat && value.is_number_float()) return shortestFloat(value.get<double>());
    return value;
}

// The dataset is applied first, so each value is checked with the file's other values in the host.
// Null values are not checked, and a failure to compute or check a variable becomes that
// variable's refusal message.
std::vector<DatasetRefusal> refusedValues(Host& host, const Dataset& dataset) {
    applyDataset(host, dataset);
    Paused quiet(host.state());
    std::vector<DatasetRefusal> out;
    for (const auto& [name, v] : dataset.configuration) {
        if (v.value.is_null()) continue;
        std::string message;
        try {
            const VariableView view = computeVariable(host, name);
            // A value the device gave for a variable that is not valid (or not writable) where the
            // file's values stand is kept and never written: no refusal.
            auto checked = checkEdit(view, fileInput(view, v.value), heldByDevice(v));
            if (auto* rejected = std::get_if<Rejection>(&checked);
                rejected && rejected->reason != "invalid" && rejected->reason != "read-only")
                message = rejected->message;
        } catch (const std::exception& e) {
            message = name + " cannot be checked: " + e.what();
        }
        if (!message.empty()) out.push_back(DatasetRefusal{name, v.value, std::move(message)});
    }
    return out;
}

// Refusals are joined with a semicolon and a space. Each is the escaped name, the value's JSON
// text and the message, for example vmax 12.5 followed by the message.
std::string refusalsText(const std::vector<DatasetRefusal>& refusals) {
    std::string out;
    for (const DatasetRefusal& r : refusals) {
        if (!out.empty()) out += "; ";
        out += escapeControls(r.name) + " " + escapeControls(r.value.dump()) + ": " + escapeControls(r.message);
    }
    return out;
}

// The schema is always written as kDatasetSchema, whatever schema the dataset was read from.
nlohmann::json datasetJson(const Dataset& d) {
    const DatasetComponent& c = d.component;
    return {{"schema", kDatasetSchema},
            {"component",
             {{"name", c.name},
              {"manufacturer", c.manufacturer},
              {"manufacturerId", c.manufacturerId},
              {"deviceType", c.deviceType},
              {"deviceRevision", c.deviceRevision},
              {"version", c.version}}},
            {"device", deviceJson(d.device)},
            {"configuration", valuesJson(d.configuration)},
            {"snapshot", valuesJson(d.snapshot)}};
}

// The checks run in order: size cap, JSON syntax, schema, component identity, device, then the
// value sections. Each failure is a DatasetError saying which check failed.
Dataset parseDataset(std::string_view text, const DatasetComponent& expected) {
    if (text.size() > kDatasetFileLimit) {
        throw DatasetError("not a dataset: longer than " + std::to_string(kDatasetFileLimit) +
                           " bytes, the largest dataset this host reads");
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // nlohmann's own words without its "[json.exception...] " prefix: they name what is wrong,
        // "number overflow parsing '1e999'" for a number no double holds.
        std::string what = e.what();
        if (auto end = what.find("] "); what.starts_with("[json.exception") && end != std::string::npos)
            what.erase(0, end + 2);
        throw DatasetError("not a dataset: " + escapeControls(what));
    }
    if (!j.is_object() || !j.contains("schema")) throw DatasetError("not a dataset: no schema version");
    const nlohmann::json& schemaValue = j["schema"];
    // The unsigned test comes first, so a value above INT32_MAX is refused before it is read as
    // int64; 0 and negative values fail the lower bound.
    if (!schemaValue.is_number_integer() || (schemaValue.is_number_unsigned() && schemaValue.get<std::uint64_t>() > INT32_MAX) ||
        schemaValue.get<std::int64_t>() < 1) {
        throw DatasetError("not a dataset: the schema version " + escapeControls(schemaValue.dump()) + " is not one this host reads (1 to " +
                           std::to_string(kDatasetSchema) + ")");
    }
    const std::int64_t schema = schemaValue.get<std::int64_t>();
    // Any schema from 1 up to kDatasetSchema is accepted; a newer one gets its own message.
    if (schema > kDatasetSchema) {
        throw DatasetError("the dataset's schema version " + std::to_string(schema) +
                           " is newer than this host reads (" + std::to_string(kDatasetSchema) + ")");
    }
    try {
        Dataset d;
        if (!j.contains("component") || !j["component"].is_object()) throw DatasetError("not a dataset: no component");
        const nlohmann::json& c = j["component"];
        d.component = DatasetComponent{textMember(c, "name", "component"),
                                       textMember(c, "manufacturer", "component"),
                                       textMember(c, "version", "component"),
                                       wholeMember(c, "manufacturerId", "component", 0, kLargestCode),
                                       wholeMember(c, "deviceType", "component", 0, kLargestCode),
                                       wholeMember(c, "deviceRevision", "component", 0, kLargestRevision)};
        // Manufacturer and device type must always match; the revision is compared only when the
        // expected revision is not 0.
        if (d.component.manufacturerId != expected.manufacturerId || d.component.deviceType != expected.deviceType) {
            throw DatasetError("the dataset describes another device (" + identityText(d.component) +
                               ") than this component (" + identityText(expected) + ")");
        }
        if (expected.deviceRevision != 0 && d.component.deviceRevision != expected.deviceRevision) {
            throw DatasetError("the dataset is for device revision " + std::to_string(d.component.deviceRevision) +
                               "; this component describes revision " + std::to_string(expected.deviceRevision));
        }
        // A missing device section reads as an empty object, which leaves all its texts empty and
        // its identity numbers absent.
        const nlohmann::json device = j.value("device", nlohmann::json::object());
        if (!device.is_object()) throw DatasetError("not a dataset: device is not an object");
        d.device = DatasetDevice{textMember(device, "deviceId", "device"),
                                 textMember(device, "tag", "device"),
                                 textMember(device, "longAddress", "device"),
                                 textMember(device, "when", "device"),
                                 textMember(device, "host", "device"),
                                 optionalWhole(device, "manufacturerId", "device", kLargestCode),
                                 optionalWhole(device, "deviceType", "device", kLargestCode),
                                 optionalWhole(device, "deviceRevision", "device", kLargestRevision)};
        // configuration is required; snapshot is optional and stays empty when it is missing.
        if (!j.contains("configuration")) throw DatasetError("not a dataset: no configuration");
        d.configuration = valuesFrom(j["configuration"], "configuration");
        if (j.contains("snapshot")) d.snapshot = valuesFrom(j["snapshot"], "snapshot");
        return d;
    } catch (const nlohmann::json::exception& e) {
        throw DatasetError(std::string("not a dataset: ") + escapeControls(e.what()));
    }
}

Dataset readDatasetFile(const std::filesystem::path& file, const DatasetComponent& expected) {
    const std::string name = escapeControls(file.string());
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; fstat then refuses anything
    // that is not a regular file.
    FileDescriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat status {};
    if (in.fd < 0 || ::fstat(in.fd, &status) != 0) throw DatasetError(systemError(name + ": cannot be read"));
    if (!S_ISREG(status.st_mode)) throw DatasetError(name + ": not a regular file");
    // One byte past the cap tells a file at the cap from a longer one.
    std::string text(kDatasetFileLimit + 1, '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = ::read(in.fd, text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw DatasetError(systemError(name + ": cannot be read"));
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
    }
    // A file longer than the cap arrives as kDatasetFileLimit + 1 bytes, which parseDataset
    // refuses by size.
    text.resize(length);
    try {
        return parseDataset(text, expected);
    } catch (const DatasetError& e) {
        // Prefixes the parser's messages with the escaped file name.
        throw DatasetError(name + ": " + e.what());
    }
}

void writeDatasetFile(const std::filesystem::path& file, const Dataset& dataset) {
    try {
        // Indented by 2 with a final newline; errors from replaceFile are rethrown as a
        // DatasetError.
        replaceFile(file, datasetJson(dataset).dump(2) + "\n");
    } catch (const FileReplaceError& e) {
        throw DatasetError(e.what());
    }
}

// Compares configuration only, over the sorted union of names. A name on one side only is a
// difference with the other side empty, and values equal by sameValue are left out.
std::vector<DatasetDifference> compareDatasets(const Dataset& left, const Dataset& right) {
    std::set<std::string> names;
    for (const auto& [name, v] : left.configuration) names.insert(name);
    for (const auto& [name, v] : right.configuration) names.insert(name);
    std::vector<DatasetDifference> out;
    for (const std::string& name : names) {
        auto l = left.configuration.find(name);
        auto r = right.configuration.find(name);
        DatasetDifference d{name, {}, {}};
        if (l != left.configuration.end()) d.left = l->second;
        if (r != right.configuration.end()) d.right = r->second;
        if (d.left && d.right && sameValue(d.left->value, d.right->value)) continue;
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace session
