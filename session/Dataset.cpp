#include "session/Dataset.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "wire/HartCodec.h"
#include "wire/HartLink.h"
#include "session/CommandLookup.h"
#include "session/ReadView.h"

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
    auto* type = variable ? state<TypeDescriptorObject>(variable->type) : nullptr;
    auto* array = type ? state<ArrayDefinitionObject>(type->indexedArray) : nullptr;
    auto* list = array ? state<ArrayEntryListObject>(array->elements) : nullptr;
    std::vector<std::pair<Int16, std::string>> out;
    for (const auto& e : list ? list->items : std::vector<Ptr<ArrayEntry>>{}) {
        auto* entry = state<ArrayEntryObject>(e);
        auto* reference = entry && entry->reference ? state<ItemReferenceObject>(*entry->reference) : nullptr;
        if (reference) out.emplace_back(entry->index, reference->name);
    }
    return out;
}

// Every variable that a write command's request carries, with the first such command. Of an
// indexed write, the element at each position and the unit variables it carries with it: the
// index itself and the placeholders that fill the unit slot of a value without a unit are not.
std::map<std::string, std::string> carriedByWrites(Host& host, const ReadView& units) {
    auto computed = [&](const std::string& command) { return inspectCommand(host, command); };
    std::map<std::string, std::string> out;
    std::string carrier;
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
        if (carried.index.empty()) {
            take(carried);
            continue;
        }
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

std::string hex(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(value));
    return buffer;
}

std::string identityText(const DatasetComponent& c) {
    return "manufacturer " + hex(c.manufacturerId) + ", device type " + hex(c.deviceType);
}

nlohmann::json valuesJson(const std::map<std::string, DatasetValue>& values) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [name, v] : values) out[name] = {{"value", v.value}, {"text", v.text}, {"unit", v.unit}};
    return out;
}

std::map<std::string, DatasetValue> valuesFrom(const nlohmann::json& section, const std::string& where) {
    if (!section.is_object()) throw DatasetError(where + " is not an object");
    std::map<std::string, DatasetValue> out;
    for (const auto& [name, v] : section.items()) {
        if (!v.is_object() || !v.contains("value")) throw DatasetError(where + "." + name + " has no value");
        const nlohmann::json& value = v["value"];
        if (!value.is_number() && !value.is_string() && !value.is_null())
            throw DatasetError(where + "." + name + ": the value is neither a number nor a text");
        out[name] = DatasetValue{value, v.value("text", ""), v.value("unit", "")};
    }
    return out;
}

}  // namespace

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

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

void applyDataset(Host& host, const Dataset& dataset) {
    std::set<std::string> configured;
    for (const ConfigurationVariable& c : configurationVariables(host)) configured.insert(c.name);
    for (const auto& [name, v] : dataset.configuration)
        if (!configured.contains(name)) throw DatasetError(name + " is not a configuration variable of this component");
    for (const std::string& name : configured) {
        auto given = dataset.configuration.find(name);
        host.setValue(name, given == dataset.configuration.end() ? Variant() : valueVariant(given->second.value));
    }
}

Dataset updatedDataset(Host& host, Dataset base) {
    for (auto& [name, value] : captureDataset(host, "en").configuration) base.configuration[name] = value;
    return base;
}

Dataset captureDataset(Host& host, std::string_view language) {
    std::set<std::string> configured;
    for (const ConfigurationVariable& c : configurationVariables(host)) configured.insert(c.name);
    Paused quiet(host.state());
    ReadView view(host);
    Dataset out;
    auto entry = [&](const VariableView& v) {
        return DatasetValue{valueJson(v.value), shownText(v, language), view.unit(v, language)};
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
            {"device",
             {{"deviceId", d.device.deviceId},
              {"tag", d.device.tag},
              {"longAddress", d.device.longAddress},
              {"when", d.device.when},
              {"host", d.device.host}}},
            {"configuration", valuesJson(d.configuration)},
            {"snapshot", valuesJson(d.snapshot)}};
}

Dataset parseDataset(std::string_view text, const DatasetComponent& expected) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw DatasetError(std::string("not a dataset: ") + e.what());
    }
    if (!j.is_object() || !j.contains("schema") || !j["schema"].is_number_integer())
        throw DatasetError("not a dataset: no schema version");
    const int schema = j["schema"].get<int>();
    if (schema > kDatasetSchema) {
        throw DatasetError("the dataset's schema version " + std::to_string(schema) +
                           " is newer than this host reads (" + std::to_string(kDatasetSchema) + ")");
    }
    try {
        Dataset d;
        const nlohmann::json& c = j.at("component");
        d.component = DatasetComponent{c.value("name", ""), c.value("manufacturer", ""), c.value("version", ""),
                                       c.at("manufacturerId").get<int>(), c.at("deviceType").get<int>(),
                                       c.value("deviceRevision", 0)};
        if (d.component.manufacturerId != expected.manufacturerId || d.component.deviceType != expected.deviceType) {
            throw DatasetError("the dataset describes another device (" + identityText(d.component) +
                               ") than this component (" + identityText(expected) + ")");
        }
        const nlohmann::json device = j.value("device", nlohmann::json::object());
        d.device = DatasetDevice{device.value("deviceId", ""), device.value("tag", ""), device.value("longAddress", ""),
                                 device.value("when", ""), device.value("host", "")};
        d.configuration = valuesFrom(j.at("configuration"), "configuration");
        if (j.contains("snapshot")) d.snapshot = valuesFrom(j["snapshot"], "snapshot");
        return d;
    } catch (const nlohmann::json::exception& e) {
        throw DatasetError(std::string("not a dataset: ") + e.what());
    }
}

Dataset readDatasetFile(const std::filesystem::path& file, const DatasetComponent& expected) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DatasetError(file.string() + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    try {
        return parseDataset(text.str(), expected);
    } catch (const DatasetError& e) {
        throw DatasetError(file.string() + ": " + e.what());
    }
}

void writeDatasetFile(const std::filesystem::path& file, const Dataset& dataset) {
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << datasetJson(dataset).dump(2) << "\n";
        if (!out.flush()) throw DatasetError(temporary.string() + ": cannot be written");
    }
    std::filesystem::rename(temporary, file);
}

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
        if (d.left && d.right && d.left->value == d.right->value) continue;
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace session
