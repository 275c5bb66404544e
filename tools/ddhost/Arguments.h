#pragma once
// The arguments that the data-model commands share: variable values (--set NAME=VALUE), drops of
// array elements and collection members (--drop ARRAY[INDEX], --drop COLLECTION.MEMBER) and
// options that take a value. Kept free of the loader so that tests can use them directly.
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Variant.h"
#include "tools/ddhost/Commands.h"

namespace ddhost {

namespace detail {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from `at`; returns how many.
inline std::size_t digits(std::string_view s, std::size_t at) {
    std::size_t n = 0;
    while (at + n < s.size() && isDigit(s[at + n])) ++n;
    return n;
}

// A decimal number as written: optional sign, digits with an optional decimal point, an optional
// exponent. `whole` tells whether it has neither point nor exponent.
inline bool isDecimal(std::string_view s, bool& whole) {
    std::size_t at = 0;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    std::size_t before = digits(s, at);
    at += before;
    std::size_t after = 0;
    whole = true;
    if (at < s.size() && s[at] == '.') {
        whole = false;
        ++at;
        after = digits(s, at);
        at += after;
    }
    if (before + after == 0) return false;
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        whole = false;
        ++at;
        if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
        std::size_t exponent = digits(s, at);
        if (exponent == 0) return false;
        at += exponent;
    }
    return at == s.size();
}

}  // namespace detail

// A value as written on the command line: whole numbers are 16-bit integers when they fit, else
// 32-bit; numbers with a decimal point or an exponent are doubles; anything else is text.
// Failure(ExitUsage) for a whole number outside 32 bits.
inline platform::Variant parseValue(const std::string& text) {
    bool whole = false;
    if (!detail::isDecimal(text, whole)) return platform::Variant(text);
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    if (!whole) {
        double d = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
        if (ec != std::errc() || end != digits.data() + digits.size()) {
            throw Failure(ExitUsage, "the number " + text + " is out of the range of a double");
        }
        return platform::Variant(d);
    }
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size() || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
        throw Failure(ExitUsage, "the whole number " + text + " does not fit in 32 bits");
    }
    if (v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max()) {
        return platform::Variant(static_cast<std::int16_t>(v));
    }
    return platform::Variant(static_cast<std::int32_t>(v));
}

struct Assignment {
    std::string variable;
    platform::Variant value;  // as parseValue reads the text
    std::string text;         // the value as written
};

// "NAME=VALUE"; Failure(ExitUsage) without "=" or without a name.
inline Assignment parseAssignment(const std::string& text) {
    std::size_t eq = text.find('=');
    if (eq == std::string::npos) throw Failure(ExitUsage, "--set " + text + ": expected NAME=VALUE");
    if (eq == 0) throw Failure(ExitUsage, "--set " + text + ": the variable name is missing");
    try {
        return Assignment{text.substr(0, eq), parseValue(text.substr(eq + 1)), text.substr(eq + 1)};
    } catch (const Failure& f) {
        throw Failure(f.code(), "--set " + text + ": " + f.what());
    }
}

// An element left out of an array (ARRAY[INDEX]) or a member left out of a collection (COLLECTION.MEMBER).
struct Drop {
    std::string owner;
    std::optional<std::int16_t> index;  // set for an array element
    std::string member;                 // set for a collection member
};

// Failure(ExitUsage) for any other form, an empty name or an index outside 16 bits.
inline Drop parseDrop(const std::string& text) {
    auto bad = [&](const std::string& why) {
        return Failure(ExitUsage, "--drop " + text + ": " + why + " (expected ARRAY[INDEX] or COLLECTION.MEMBER)");
    };
    std::size_t open = text.find('[');
    if (open != std::string::npos) {
        if (open == 0) throw bad("the array name is missing");
        if (text.back() != ']') throw bad("no closing ]");
        std::string_view index(text.data() + open + 1, text.size() - open - 2);
        int v = 0;
        auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), v);
        if (index.empty() || ec != std::errc() || end != index.data() + index.size()) throw bad("the index is not a whole number");
        if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max()) {
            throw bad("the index does not fit in 16 bits");
        }
        return Drop{text.substr(0, open), static_cast<std::int16_t>(v), {}};
    }
    std::size_t dot = text.find('.');
    if (dot == std::string::npos) throw bad("neither [ nor .");
    if (dot == 0) throw bad("the collection name is missing");
    if (dot + 1 == text.size()) throw bad("the member name is missing");
    return Drop{text.substr(0, dot), std::nullopt, text.substr(dot + 1)};
}

// The value of option `name` at args[at], given as "--name VALUE" or "--name=VALUE"; advances `at`
// past a separate value. nullopt when args[at] is another argument.
inline std::optional<std::string> optionValue(const Args& args, std::size_t& at, std::string_view name) {
    const std::string& arg = args[at];
    if (arg == name) {
        if (at + 1 == args.size()) throw Failure(ExitUsage, std::string(name) + " needs a value");
        return args[++at];
    }
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') return arg.substr(name.size() + 1);
    return std::nullopt;
}

}  // namespace ddhost
