/*
 * Turns the host's recorded calls into text so that tests can compare whole call sequences as
 * vectors of strings. Each Variant becomes its value or a type tag in angle brackets. Each Call
 * becomes its member name followed by its shown arguments, and shown maps a whole call list in
 * order.
 */
#pragma once
// Readable views of the recorded host calls for the method tests.
#include <string>
#include <vector>

#include "HostFixture.h"

namespace methods_test {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

inline std::string show(const Variant& v) {
    switch (v.type()) {
        case platform::VarType::I2: return std::to_string(v.i2());
        case platform::VarType::I4: return std::to_string(v.i4());
        // A Bool that is neither True nor False shows its raw value after "Bool", so an unexpected
        // encoding stays visible in a failing comparison.
        case platform::VarType::Bool: return v.boolean() == platform::True ? "True" : v.boolean() == platform::False ? "False" : "Bool" + std::to_string(v.boolean().raw);
        case platform::VarType::Bstr: return v.text();
        case platform::VarType::Empty: return "<empty>";
        default: return "<" + std::string(Variant::typeName(v.type())) + ">";
    }
}

// "Member(arg, arg)", or "Member" for a call without arguments.
inline std::string show(const Call& call) {
    std::string s = call.member;
    if (call.args.empty()) return s;
    s += "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) s += (i ? ", " : "") + show(call.args[i]);
    return s + ")";
}

inline std::vector<std::string> shown(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(show(c));
    return out;
}

}  // namespace methods_test
