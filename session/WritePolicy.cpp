/*
 * Validates one proposed value for a variable against the view computed for it now. The result is
 * either the value in its stored form or a Rejection with a reason code and a sentence for the
 * user. checkEdit refuses read-only and currently invalid variables first, then hands the input to
 * one checker per variable kind. The whole-number checkers share wholeNumber, so 5 and 5.0 are
 * taken alike, and wholeVariant, which picks the integer width. inputFromText turns command-line
 * text into the JSON number or text those checkers expect.
 */
#include "session/WritePolicy.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "session/Language.h"
#include "session/NumberFormat.h"

namespace session {

using namespace QBXHartComps;
using platform::Variant;

namespace {

using Result = std::variant<Variant, Rejection>;

// Every number that appears in a rejection message goes through here, so limits read the same way
// everywhere.
std::string number(double v) { return NumberFormat::exact(v); }

// Whole numbers beyond this are refused before any conversion (no variable holds more than 3 bytes).
constexpr double kLargestWhole = 9007199254740992.0;  // 2^53

// A JSON number without a fraction, as written (5 or 5.0); nullopt for anything else.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& input) {
    if (input.is_number_integer()) {
        // An unsigned input above 2^53 is clamped to 2^53, so the range checks that follow see a
        // very large positive number.
        if (input.is_number_unsigned() && input.get<std::uint64_t>() > static_cast<std::uint64_t>(kLargestWhole))
            return static_cast<std::int64_t>(kLargestWhole);
        return input.get<std::int64_t>();
    }
    if (input.is_number_float()) {
        double d = input.get<double>();
        // 5.5 has a fraction and is refused here; 5.0 passes as 5.
        if (std::trunc(d) != d) return std::nullopt;
        // The clamp keeps the sign: 1e300 becomes 2^53 and -1e300 becomes -2^53.
        if (std::fabs(d) > kLargestWhole) return static_cast<std::int64_t>(std::copysign(kLargestWhole, d));
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

Variant wholeVariant(std::int64_t v) {
    // For example, -5 is stored in 16 bits and 40000 in 32.
    if (v >= INT16_MIN && v <= INT16_MAX) return Variant(static_cast<std::int16_t>(v));
    return Variant(static_cast<std::int32_t>(v));
}

std::optional<Rejection> checkLimits(const VariableView& v, double value) {
    // Either limit may be absent, and the wording follows which ones exist. With min 0 and max 100
    // it reads "from 0 to 100"; with only a max of 10 it reads "at most 10".
    if ((v.min && value < *v.min) || (v.max && value > *v.max)) {
        std::string range = v.min && v.max ? "from " + number(*v.min) + " to " + number(*v.max)
                            : v.min        ? "at least " + number(*v.min)
                                           : "at most " + number(*v.max);
        return Rejection{"limits", v.name + " must be " + range + "; " + number(value) + " is outside"};
    }
    return std::nullopt;
}

Result checkFloat(const VariableView& v, const nlohmann::json& input, ValueOrigin origin) {
    if (!input.is_number()) return Rejection{"type", v.name + " takes a number"};
    double value = input.get<double>();
    // The variable's own limits are checked before the 4-byte float range, so their message takes
    // precedence.
    if (auto refused = checkLimits(v, value)) return *refused;
    // Without limits of its own, a float still has to fit the 4 bytes that carry it.
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::fabs(value) > largest) {
        return Rejection{"limits", v.name + " must be from " + number(-largest) + " to " + number(largest) +
                                     " (a 4-byte float); " + number(value) + " is outside"};
    }
    // The decimals rule applies only to typed values whose edit format parses and names a decimal
    // count. With 2 decimals, 1.234 scales to 123.4, rounds to 1.23 and differs by 0.004, so it is
    // rejected; 1.23 passes. The relative tolerance absorbs binary representation error. If
    // value*scale overflows to infinity, the check is skipped.
    if (auto edit = NumberFormat::parse(v.editFormat); origin == ValueOrigin::Typed && edit && edit->decimals()) {
        double scale = std::pow(10.0, *edit->decimals());
        double rounded = std::round(value * scale) / scale;
        if (std::isfinite(rounded) && std::fabs(rounded - value) > 1e-9 * std::max(1.0, std::fabs(value))) {
            std::string decimals = *edit->decimals() == 0 ? "no decimals" : "at most " + std::to_string(*edit->decimals()) + " decimals";
            return Rejection{"format", v.name + " takes " + decimals + " (edit format " + v.editFormat + ")"};
        }
    }
    return Variant(value);
}

Result checkUnsigned(const VariableView& v, const nlohmann::json& input) {
    auto value = wholeNumber(input);
    if (!value) return Rejection{"type", v.name + " takes a whole number"};
    // A missing size counts as 4 bytes, and any larger size is held to the 4-byte range while the
    // message still names the real size. For example, size 2 allows 0 to 65535.
    int bytes = v.size.value_or(4);
    double largest = std::ldexp(1.0, 8 * std::min(bytes, 4)) - 1;
    if (*value < 0 || static_cast<double>(*value) > largest) {
        return Rejection{"limits", v.name + " must be from 0 to " + number(largest) + " (" + std::to_string(bytes) +
                                     (bytes == 1 ? " byte)" : " bytes)")};
    }
    // The byte range is checked before the variable's own limits, so a negative value always gets
    // the byte-range message.
    if (auto refused = checkLimits(v, static_cast<double>(*value))) return *refused;
    return wholeVariant(*value);
}

Result checkEnumerated(const VariableView& v, const nlohmann::json& input) {
    if (input.is_string()) {
        const std::string& text = input.get_ref<const std::string&>();
        // A text matches an entry's description in any language of kLanguages by exact,
        // case-sensitive comparison. The first entry in order that matches wins.
        for (const EnumEntry& e : v.enumeration)
            for (const Language& language : kLanguages)
                if (languageSection(e.description, language.code) == text) return wholeVariant(e.value);
        return Rejection{"enumeration", v.name + " has no entry " + text};
    }
    auto value = wholeNumber(input);
    if (!value) return Rejection{"type", v.name + " takes the value of one of its entries"};
    for (const EnumEntry& e : v.enumeration)
        if (e.value == *value) return wholeVariant(*value);
    return Rejection{"enumeration", v.name + " has no entry " + std::to_string(*value)};
}

Result checkBits(const VariableView& v, const nlohmann::json& input) {
    auto value = wholeNumber(input);
    // A negative value is refused as a type error, since no sum of bits is negative.
    if (!value || *value < 0) return Rejection{"type", v.name + " takes a sum of its bits"};
    std::int64_t mask = 0;
    for (const EnumEntry& b : v.bits) mask |= b.value;
    // extra holds the bits the variable lacks, and extra & -extra isolates the lowest of them.
    // With bits 1, 2 and 4 the mask is 7; input 13 leaves extra 8, so the message reports bit 8
    // and a total of 7.
    if (std::int64_t extra = *value & ~mask) {
        return Rejection{"bits", v.name + " has no bit " + std::to_string(extra & -extra) + " (its bits add up to " +
                                   std::to_string(mask) + ")"};
    }
    return wholeVariant(*value);
}

Result checkIndex(const VariableView& v, const nlohmann::json& input) {
    auto value = wholeNumber(input);
    if (!value) return Rejection{"type", v.name + " takes one of its index values"};
    // The number must equal one of the listed index values; nothing else is accepted.
    for (std::int32_t index : v.indexValues)
        if (index == *value) return wholeVariant(*value);
    return Rejection{"index", v.name + " has no index " + std::to_string(*value)};
}

// Packed ASCII carries the 64 characters from blank (0x20) to underscore (0x5F): upper-case
// letters, digits, blank and punctuation.
Result checkPackedAscii(const VariableView& v, const nlohmann::json& input) {
    if (!input.is_string()) return Rejection{"type", v.name + " takes a text"};
    const std::string& text = input.get_ref<const std::string&>();
    std::size_t characters = 0;
    // Counting skips UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts once. The
    // length check runs before the character check, so an over-long text reports its length first.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++characters;  // UTF-8 lead bytes
    // With no size, room is 0 and any character is refused.
    std::size_t room = static_cast<std::size_t>(v.size.value_or(0));
    if (characters > room) {
        return Rejection{"length", v.name + " takes at most " + std::to_string(room) + " characters; " +
                                     std::to_string(characters) + " given"};
    }
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x5F) {
            // Printable ASCII from 0x21 to 0x7E is quoted, so 'a' is named in the message; control
            // bytes and bytes of non-ASCII characters are shown as "a character".
            std::string shown = c >= 0x21 && c < 0x7F ? "'" + std::string(1, static_cast<char>(c)) + "'" : "a character";
            return Rejection{"characters", v.name + " takes packed ASCII (upper-case letters, digits, blank and " +
                                             "punctuation); " + shown + " is not one of them"};
        }
    }
    return Variant(text);
}

// A date as the host holds it, DD.MM.YYYY; HART carries the year as an offset from 1900 in one byte.
Result checkDate(const VariableView& v, const nlohmann::json& input) {
    auto refused = [&] { return Rejection{"date", v.name + " takes a date DD.MM.YYYY from 01.01.1900 to 31.12.2155"}; };
    if (!input.is_string()) return refused();
    const std::string& text = input.get_ref<const std::string&>();
    // The shape is checked first: 10 characters, dots at positions 2 and 5, digits everywhere
    // else. This is why the stoi calls below always get digits.
    if (text.size() != 10 || text[2] != '.' || text[5] != '.') return refused();
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (text[i] < '0' || text[i] > '9') return refused();
    const int day = std::stoi(text.substr(0, 2)), month = std::stoi(text.substr(3, 2)), year = std::stoi(text.substr(6, 4));
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February allows 29 in the table, and the leap rule then narrows it: 29.02.2000 passes and
    // 29.02.2100 does not. The years 1900 to 2155 are the 256 values of the one-byte offset.
    if (year < 1900 || year > 2155 || month < 1 || month > 12 || day < 1 || day > days[month - 1] ||
        (month == 2 && day == 29 && !leap))
        return refused();
    return Variant(text);
}

}  // namespace

std::variant<Variant, Rejection> checkEdit(const VariableView& v, const nlohmann::json& input, ValueOrigin origin) {
    // Handling and validity are checked before the value itself, so a read-only variable is
    // reported as read-only whatever the input.
    if (!v.writable) return Rejection{"read-only", v.name + " is read-only"};
    if (!v.valid) return Rejection{"invalid", v.name + " is not valid now"};
    switch (v.kind) {
        case TypeFloat: return checkFloat(v, input, origin);
        case TypeUnsigned: return checkUnsigned(v, input);
        case TypeEnumerated: return checkEnumerated(v, input);
        case TypeBitEnumerated: return checkBits(v, input);
        case TypeIndex: return checkIndex(v, input);
        case TypePackedAscii: return checkPackedAscii(v, input);
        case TypeDate: return checkDate(v, input);
        // Any other kind is refused, never written.
        default: return Rejection{"unsupported", v.name + " has a type that this host cannot edit"};
    }
}

nlohmann::json inputFromText(const VariableView& v, const std::string& text) {
    // Packed ASCII and dates stay text, so a text made only of digits is never turned into a
    // number for them.
    if (v.kind == TypePackedAscii || v.kind == TypeDate) return text;
    double number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars must consume the whole text: "12abc" and an empty text stay text, and a numeric
    // kind then rejects them as a type error.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return text;
    // A whole number stays whole, so that the integer kinds take it.
    if (text.find_first_of(".eE") == std::string::npos && std::fabs(number) < kLargestWhole)
        return static_cast<std::int64_t>(number);
    return number;
}

}  // namespace session
