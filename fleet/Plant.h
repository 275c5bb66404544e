#pragma once
// The plant file: the lines a fleet watches, as JSON:
//   {"lines": [{"name": "T-101 loop", "url": "serial:///dev/ttyUSB0", "addresses": "0-15", "area": "tank farm"},
//              {"url": "hart-ip://10.0.0.5"}]}
// A line without a name is named by its URL; without addresses, a HART-IP device is polled at 0 and
// a loop at 0 to 15.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

struct PlantLine {
    std::string name;
    std::string url;
    std::string addresses;                   // as written, or the default
    std::vector<std::uint8_t> pollingAddresses;  // ascending, each once
    std::string area;
};

struct Plant {
    std::vector<PlantLine> lines;
};

// A file that is not a plant this fleet can watch: what is wrong and where.
class PlantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Plant parsePlant(std::string_view text);
Plant readPlant(const std::filesystem::path& file);

// "0-15", "1,3,5-7": polling addresses 0 to 63. PlantError otherwise.
std::vector<std::uint8_t> parseAddresses(std::string_view text);

}  // namespace fleet
