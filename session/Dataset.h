#pragma once
// A device's configuration kept as a file: the component that describes it, the device it came
// from, every configuration value by variable name (value, display text, unit) and, apart, a
// snapshot of the dynamic values that is never downloaded. Which variables are configuration
// follows the description: those that a write command or a post-edit method carries and whose
// handling allows writing. Helper variables that select elements of others are not.
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostlib/MemoryHost.h"

namespace session {

// The format's version; a file of a newer one is refused.
inline constexpr int kDatasetSchema = 1;

struct DatasetComponent {
    std::string name, manufacturer, version;
    int manufacturerId = 0, deviceType = 0, deviceRevision = 0;
};

// Where the values came from; empty texts for an offline dataset.
struct DatasetDevice {
    std::string deviceId, tag, longAddress, when, host;
};

struct DatasetValue {
    nlohmann::json value;  // as the write policy takes it: a number, or a text
    std::string text;      // the display text
    std::string unit;
};

struct Dataset {
    DatasetComponent component;
    DatasetDevice device;
    std::map<std::string, DatasetValue> configuration;  // by variable name
    std::map<std::string, DatasetValue> snapshot;       // dynamic values, never downloaded
};

// A file that is not a dataset this host can take; nothing was written.
class DatasetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Now in UTC, as "2026-12-13T07:55:00Z".
std::string utcNow();

// A host value as JSON: numbers, texts, null for no value.
nlohmann::json valueJson(const platform::Variant& value);

// A dataset's value as the host holds it: whole numbers as 16-bit integers where they fit, else
// 32-bit; other numbers as doubles; texts as texts; null as no value.
platform::Variant valueVariant(const nlohmann::json& value);

struct ConfigurationVariable {
    std::string name;
    std::string carrier;  // "command 35 write_range_values" or "post-edit method NAME"
};

// The configuration variables of the component in `host`, in the order a download writes them:
// unit variables first, so that values expressed in a unit are written after it.
std::vector<ConfigurationVariable> configurationVariables(QBXHartComps::memory::Host& host);

// Makes `host` (an offline host) hold the configuration of `dataset`: its values, and no value for
// the configuration variables it leaves out. Names that are no configuration variable of the
// component are a DatasetError, and nothing is set then.
void applyDataset(QBXHartComps::memory::Host& host, const Dataset& dataset);

// `base` with the configuration values that `host` holds now; a variable without a value keeps
// its entry of `base`.
Dataset updatedDataset(QBXHartComps::memory::Host& host, Dataset base);

// The configuration values that `host` holds (those without a value are left out) and, apart,
// the other readable values it holds that users cannot write. Texts and units in `language`.
Dataset captureDataset(QBXHartComps::memory::Host& host, std::string_view language);

nlohmann::json datasetJson(const Dataset& dataset);
// DatasetError for a text that does not parse, a newer schema, or a component of another
// manufacturer or device type than `expected`.
Dataset parseDataset(std::string_view text, const DatasetComponent& expected);
Dataset readDatasetFile(const std::filesystem::path& file, const DatasetComponent& expected);
// Written whole to a temporary file beside `file` and renamed over it.
void writeDatasetFile(const std::filesystem::path& file, const Dataset& dataset);

// One configuration variable whose value differs between two datasets; unset where a side has none.
struct DatasetDifference {
    std::string name;
    std::optional<DatasetValue> left, right;
};
std::vector<DatasetDifference> compareDatasets(const Dataset& left, const Dataset& right);

}  // namespace session
