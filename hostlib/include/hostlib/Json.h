#pragma once
// A small JSON writer: values are appended in order, commas and escapes are handled here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QBXHartComps::json {

class Writer {
public:
    Writer& beginObject();
    Writer& endObject();
    Writer& beginArray();
    Writer& endArray();
    Writer& key(std::string_view k);
    Writer& string(std::string_view s);
    Writer& number(double v);
    Writer& integer(std::int64_t v);
    Writer& boolean(bool b);
    Writer& null();
    // Text already in JSON form.
    Writer& raw(std::string_view json);

    const std::string& str() const { return out_; }

private:
    void separate();
    std::string out_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool afterKey_ = false;
};

// A JSON string literal of `s` (UTF-8 passed through, control characters escaped).
std::string quote(std::string_view s);

}  // namespace QBXHartComps::json
