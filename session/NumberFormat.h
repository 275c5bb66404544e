#pragma once
// The display and edit formats of arithmetic variables: a printf conversion without its "%"
// ("6.1f", "03u", ".4f") or "%G".
#include <optional>
#include <string>
#include <string_view>

namespace session {

class NumberFormat {
public:
    // nullopt for anything but flags, width, precision and one of the conversions f e g G d i u x X.
    static std::optional<NumberFormat> parse(std::string_view text);

    // The shortest text that reads back as exactly `value` ("0.1", "4294967295", "3.5e+38"): where
    // a number is told as it is, in messages and for programs, not as a display format shows it.
    static std::string exact(double value);

    // The value as the format shows it; whole-number conversions round to the nearest integer.
    std::string format(double value) const;
    // Digits after the point that an edit in this format can carry: the precision of f and e (6
    // when none is written), 0 for whole-number conversions, nullopt for g and G (no fixed count).
    std::optional<int> decimals() const;
    bool wholeNumbers() const;

private:
    std::string spec_;  // flags, width and precision, as written
    char conversion_ = 'G';
    std::optional<int> precision_;
};

}  // namespace session
