#pragma once
// The platform's tagged value (VARIANT) with the types this system passes.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/HostBool.h"
#include "platform/Object.h"

namespace platform {

// Tags carry the platform's VARTYPE numbers.
enum class VarType : std::uint16_t { Empty = 0, I2 = 2, I4 = 3, R8 = 5, Bstr = 8, Unknown = 13, Bool = 11 };

class Variant {
public:
    Variant() = default;
    Variant(std::int16_t v) : v_(v) {}
    Variant(std::int32_t v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(HostBool v) : v_(v) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(Ptr<IUnknown> v) : v_(std::move(v)) {}

    VarType type() const;
    bool isEmpty() const { return v_.index() == 0; }
    bool isNumeric() const;  // I2, I4, R8 or Bool

    std::int16_t i2() const { return std::get<std::int16_t>(v_); }
    std::int32_t i4() const { return std::get<std::int32_t>(v_); }
    double r8() const { return std::get<double>(v_); }
    HostBool boolean() const { return std::get<HostBool>(v_); }
    const std::string& text() const { return std::get<std::string>(v_); }
    const Ptr<IUnknown>& object() const { return std::get<Ptr<IUnknown>>(v_); }

    // The value as a number (Empty is 0); throws DISP_E_TYPEMISMATCH for text and objects.
    double number() const;

    // The platform's "=" on two VARIANTs: numbers by value across numeric types, Empty equals 0
    // and the empty text, texts byte by byte, objects by identity; a number never equals a text.
    friend bool operator==(const Variant& a, const Variant& b);

    // The tag's name: "EMPTY", "I2", "I4", "R8", "BOOL", "BSTR", "UNKNOWN".
    static const char* typeName(VarType t);

private:
    std::variant<std::monostate, std::int16_t, std::int32_t, double, HostBool, std::string, Ptr<IUnknown>> v_;
};

}  // namespace platform
