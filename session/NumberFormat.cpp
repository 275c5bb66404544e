/*
 * Reads a printf-style conversion into a NumberFormat that keeps the flags, width and precision
 * text as written, plus the conversion letter. It then renders doubles with snprintf. Whole-number
 * conversions round first and pass a long long or an unsigned long long. The other conversions
 * pass the double as it is.
 */
#include "session/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace session {

// Takes the last character as the conversion, then scans flags, at most two width digits, and an
// optional '.' with at most two precision digits. Anything left over rejects the text. Example:
// "%06.1f" gives conversion 'f', spec "06.1" and precision 1, because the leading '0' is consumed
// as a flag.
std::optional<NumberFormat> NumberFormat::parse(std::string_view text) {
    if (text.starts_with('%')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    NumberFormat f;
    f.conversion_ = text.back();
    if (std::string_view("feEgGdiuxX").find(f.conversion_) == std::string_view::npos) return std::nullopt;
    std::string_view spec = text.substr(0, text.size() - 1);
    std::size_t at = 0;
    while (at < spec.size() && std::string_view("-+ 0#").find(spec[at]) != std::string_view::npos) ++at;
    std::size_t width = 0;
    while (at < spec.size() && spec[at] >= '0' && spec[at] <= '9') ++at, ++width;
    if (width > 2) return std::nullopt;
    if (at < spec.size() && spec[at] == '.') {
        ++at;
        int precision = 0, digits = 0;
        while (at < spec.size() && spec[at] >= '0' && spec[at] <= '9') precision = precision * 10 + (spec[at++] - '0'), ++digits;
        if (digits > 2) return std::nullopt;
        f.precision_ = precision;
    }
    if (at != spec.size()) return std::nullopt;
    f.spec_ = std::string(spec);
    return f;
}

std::string NumberFormat::exact(double value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(value);
}

bool NumberFormat::wholeNumbers() const { return std::string_view("diuxX").find(conversion_) != std::string_view::npos; }

std::optional<int> NumberFormat::decimals() const {
    if (wholeNumbers()) return 0;
    // g and G pick fixed or exponent form for each value, so no decimal count holds.
    if (conversion_ == 'g' || conversion_ == 'G') return std::nullopt;
    // f and e with no written precision print 6 decimals, as printf does.
    return precision_.value_or(6);
}

std::string NumberFormat::format(double value) const {
    char buf[400];
    if (wholeNumbers()) {
        // Only the conversions parse() accepts reach snprintf, with "ll" for a long long argument.
        std::string fmt = "%" + spec_ + "ll" + conversion_;
        double rounded = std::nearbyint(value);
        // NaN, infinity and magnitudes beyond a long long (about 9.22e18) fall back to
        // std::to_string of the double.
        if (!std::isfinite(rounded) || std::fabs(rounded) > 9.2e18) return std::to_string(value);
        if (conversion_ == 'u' || conversion_ == 'x' || conversion_ == 'X') {
            // A negative value cannot be shown as unsigned or hex, so it is printed as a plain
            // signed decimal, ignoring the format.
            if (rounded < 0) return std::to_string(static_cast<long long>(rounded));
            std::snprintf(buf, sizeof buf, fmt.c_str(), static_cast<unsigned long long>(rounded));
        } else {
            std::snprintf(buf, sizeof buf, fmt.c_str(), static_cast<long long>(rounded));
        }
    } else {
        std::string fmt = "%" + spec_ + conversion_;
        std::snprintf(buf, sizeof buf, fmt.c_str(), value);
    }
    return buf;
}

}  // namespace session
