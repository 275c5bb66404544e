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
#include "session/ReadView.h"
#include "session/Timestamps.h"
#include "session/WritePolicy.h"

namespace session {

// The format's version; a file of a newer one is refused.
inline constexpr int kDatasetSchema = 1;
// The largest dataset file read or taken from a client: a configuration of a few dozen values
// takes some kilobytes.
inline constexpr std::size_t kDatasetFileLimit = 1024 * 1024;

struct DatasetComponent {
    std::string name, manufacturer, version;
    int manufacturerId = 0, deviceType = 0, deviceRevision = 0;
};

// Where the values came from; empty texts and no identity numbers for an offline dataset.
struct DatasetDevice {
    std::string deviceId, tag, longAddress, when, host;
    // The identity the device answered with (command 0), where the dataset was saved from one.
    std::optional<int> manufacturerId, deviceType, deviceRevision;
};

struct DatasetValue {
    nlohmann::json value;  // as the write policy takes it: a number, or a text
    std::string text;      // the display text
    std::string unit;
    // Where the value came from ("device", "write", "default", "dataset", "edit") and when it was
    // read or set (ISO 8601 UTC with milliseconds); empty where nobody knows.
    std::string source, time;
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


// The shortest decimal that reads back to the 4-byte float nearest `value`: what a device that
// stores 0.3 as 0.30000001192092896 was given. Values beyond a float's range stay as they are.
double shortestFloat(double value);

// Whether two dataset values are the same value for a device: numbers of which either has a
// fraction are compared as the 4-byte floats a device stores, other values as they are.
bool sameValue(const nlohmann::json& a, const nlohmann::json& b);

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
// its entry of `base`, and one whose value is the same keeps its source and time. A value that
// changed is the user's edit, set now.
Dataset updatedDataset(QBXHartComps::memory::Host& host, Dataset base);

// The configuration values that `host` holds (those without a value are left out) and, apart,
// the other readable values it holds that users cannot write, each with `source` and `time`.
// Texts and units in `language`; floats as their shortest decimal (shortestFloat).
Dataset captureDataset(QBXHartComps::memory::Host& host, std::string_view language, std::string_view source = {},
                       std::string_view time = {});

// A configuration value of a file that the write policy refuses where the file's own values
// decide the limits, formats and validity.
struct DatasetRefusal {
    std::string name;
    nlohmann::json value;
    std::string message;  // the write policy's sentence
};

// The input the write policy takes for a file's value of `variable`: a float as its shortest
// decimal (a device's 0.30000001192092896 is the 0.3 it was given), anything else as it is.
nlohmann::json fileInput(const VariableView& variable, const nlohmann::json& value);
// Whether a file's value is one a device held (saved from it), which a download restores as it is.
ValueOrigin heldByDevice(const DatasetValue& value);

// Makes `host` hold `dataset` (applyDataset) and checks each of its values through the write
// policy in that context; empty when the host can take the whole file. A value of a variable that
// is not valid or not writable there is no refusal: it is kept, and a download leaves it out. Names that are no
// configuration variable are a DatasetError, as for applyDataset.
std::vector<DatasetRefusal> refusedValues(QBXHartComps::memory::Host& host, const Dataset& dataset);
// "NAME: MESSAGE; NAME: MESSAGE", with the file's texts escaped for printing.
std::string refusalsText(const std::vector<DatasetRefusal>& refusals);

nlohmann::json datasetJson(const Dataset& dataset);
// DatasetError for a text that does not parse or is longer than kDatasetFileLimit, a schema
// version this host does not read, an identity that is incomplete, not whole numbers or out of
// range, or a component of another manufacturer, device type or device revision than
// `expected` (a revision of 0 there takes any).
Dataset parseDataset(std::string_view text, const DatasetComponent& expected);
// Reads at most kDatasetFileLimit bytes of a regular file; errors name the file.
Dataset readDatasetFile(const std::filesystem::path& file, const DatasetComponent& expected);
// Written whole to a new temporary file beside `file` (created exclusively, never through a
// symbolic link), flushed to disk and renamed over `file`.
void writeDatasetFile(const std::filesystem::path& file, const Dataset& dataset);

// One configuration variable whose value differs between two datasets; unset where a side has none.
struct DatasetDifference {
    std::string name;
    std::optional<DatasetValue> left, right;
};
std::vector<DatasetDifference> compareDatasets(const Dataset& left, const Dataset& right);

}  // namespace session
