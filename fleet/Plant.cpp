/*
 * Turns the plant file's JSON into checked lines: each entry's URL is parsed as a HART device URL,
 * missing names and addresses get defaults, and address lists are expanded into sorted polling
 * addresses. Every error becomes a PlantError prefixed first with the entry's position and then,
 * when read from disk, with the file's path.
 */
#include "fleet/Plant.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "wire/HartDeviceUrl.h"

namespace fleet {

namespace {

// Parses one end of a range; the whole list text is passed only for the message. The part must be
// all digits and at most 63, so " 7", "64" and "" are refused.
unsigned address(std::string_view text, std::string_view whole) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 63) {
        throw PlantError("addresses \"" + std::string(whole) + "\": expected polling addresses 0 to 63, as 0-15 or 1,3,5-7");
    }
    return value;
}

}  // namespace

std::vector<std::uint8_t> parseAddresses(std::string_view text) {
    // The set drops duplicates and sorts, so "5-7,3,6" yields 3, 5, 6, 7.
    std::set<std::uint8_t> found;
    std::size_t from = 0;
    do {
        std::size_t comma = text.find(',', from);
        std::string_view part = text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
        std::size_t dash = part.find('-');
        unsigned first = address(part.substr(0, dash), text);
        unsigned last = dash == std::string_view::npos ? first : address(part.substr(dash + 1), text);
        if (last < first) throw PlantError("addresses \"" + std::string(text) + "\": a range runs upwards");
        for (unsigned a = first; a <= last; ++a) found.insert(static_cast<std::uint8_t>(a));
        // After the last part, from moves past the end to stop the loop; a trailing comma, as in
        // "1,", leaves an empty part that address refuses.
        from = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    } while (from <= text.size());
    return {found.begin(), found.end()};
}

Plant parsePlant(std::string_view text) {
    // Parses without exceptions: malformed text comes back as a discarded value rather than a
    // thrown nlohmann error.
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) throw PlantError("not JSON");
    if (!document.is_object() || !document.contains("lines") || !document["lines"].is_array()) {
        throw PlantError("expected {\"lines\": [...]}");
    }
    Plant plant;
    std::set<std::string> names;
    for (const auto& entry : document["lines"]) {
        std::string where = "line " + std::to_string(plant.lines.size() + 1);
        if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string()) throw PlantError(where + ": expected a \"url\"");
        auto textOf = [&](const char* key) {
            if (!entry.contains(key)) return std::string();
            if (!entry[key].is_string()) throw PlantError(where + ": \"" + key + "\" is text");
            return entry[key].get<std::string>();
        };
        PlantLine line;
        line.url = textOf("url");
        QBXHartComps::hart::DeviceUrl url;
        try {
            url = QBXHartComps::hart::parseDeviceUrl(line.url);
        } catch (const std::invalid_argument& e) {
            throw PlantError(where + ": " + e.what());
        }
        line.name = textOf("name");
        if (line.name.empty()) line.name = line.url;
        line.area = textOf("area");
        line.addresses = textOf("addresses");
        // A URL whose serial() is set defaults to "0-15", any other to "0".
        if (line.addresses.empty()) line.addresses = url.serial() ? "0-15" : "0";
        try {
            line.pollingAddresses = parseAddresses(line.addresses);
        } catch (const PlantError& e) {
            throw PlantError(where + ": " + e.what());
        }
        // Names are checked after defaulting, so two unnamed lines with the same URL also clash.
        if (!names.insert(line.name).second) throw PlantError(where + ": a second line named \"" + line.name + "\"");
        plant.lines.push_back(std::move(line));
    }
    return plant;
}

Plant readPlant(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw PlantError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return parsePlant(text.str());
    } catch (const PlantError& e) {
        throw PlantError(file.string() + ": " + e.what());
    }
}

}  // namespace fleet
