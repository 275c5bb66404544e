#pragma once
// Reading what ddhost prints in the tests: nlohmann's documents, which keep the keys in document
// order, and the two lookups the tests share.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace json_support {

using Json = nlohmann::ordered_json;

// The keys of an object, in document order.
inline std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
}

// The element of an array of objects whose "name" is `name`.
inline const Json& named(const Json& array, const std::string& name) {
    for (const Json& item : array)
        if (item.contains("name") && item.at("name") == name) return item;
    throw std::runtime_error("no item named " + name);
}

}  // namespace json_support
