/*
 * Builds JSON text incrementally in out_. first_ holds one flag per open object or array, telling
 * whether that container still has no element; afterKey_ records that a key was just written, so
 * the next value gets no comma. The writer does not check structure: callers must pair each begin
 * with its end and follow each key with exactly one value.
 */
#include "hostlib/Json.h"

#include <cmath>
#include <cstdio>

namespace QBXHartComps::json {

std::string quote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Runs before every key, value and opening bracket. Right after a key it only clears the flag.
// Inside a container it writes a comma unless this is the first element. At top level, with an
// empty stack, it writes nothing. For example, beginArray, integer(1), integer(2) give "[1,2".
void Writer::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

Writer& Writer::beginObject() {
    separate();
    out_ += '{';
    first_.push_back(true);
    return *this;
}
// The closing bracket is written without separate, so no comma can come before it.
Writer& Writer::endObject() {
    first_.pop_back();
    out_ += '}';
    return *this;
}
Writer& Writer::beginArray() {
    separate();
    out_ += '[';
    first_.push_back(true);
    return *this;
}
Writer& Writer::endArray() {
    first_.pop_back();
    out_ += ']';
    return *this;
}
Writer& Writer::key(std::string_view k) {
    separate();
    out_ += quote(k);
    out_ += ':';
    afterKey_ = true;
    return *this;
}
Writer& Writer::string(std::string_view s) {
    separate();
    out_ += quote(s);
    return *this;
}
Writer& Writer::number(double v) {
    separate();
    // JSON has no NaN or infinity, so those values are written as null.
    if (!std::isfinite(v)) {
        out_ += "null";
        return *this;
    }
    char buf[32];
    // %.17g prints enough digits for the double to read back exactly; for example 0.1 is written
    // as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    out_ += buf;
    return *this;
}
Writer& Writer::integer(std::int64_t v) {
    separate();
    out_ += std::to_string(v);
    return *this;
}
Writer& Writer::boolean(bool b) {
    separate();
    out_ += b ? "true" : "false";
    return *this;
}
Writer& Writer::null() {
    separate();
    out_ += "null";
    return *this;
}
// The text is inserted unchecked, so the caller must supply exactly one complete JSON value.
Writer& Writer::raw(std::string_view json) {
    separate();
    out_ += json;
    return *this;
}

}  // namespace QBXHartComps::json
