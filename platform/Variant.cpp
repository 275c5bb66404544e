/*
 * Maps the variant's alternatives to the platform's type tags and gives VARIANT-style reading as a
 * number, equality and tag names. type() is the one place that turns the std::variant index into a
 * VarType, and the other methods branch on its result.
 */
#include "platform/Variant.h"

namespace platform {

// The cases follow the alternative order of v_: 1 int16, 2 int32, 3 double, 4 HostBool, 5 string,
// 6 object. Index 0, the monostate, falls to Empty.
VarType Variant::type() const {
    switch (v_.index()) {
        case 1: return VarType::I2;
        case 2: return VarType::I4;
        case 3: return VarType::R8;
        case 4: return VarType::Bool;
        case 5: return VarType::Bstr;
        case 6: return VarType::Unknown;
        default: return VarType::Empty;
    }
}

bool Variant::isNumeric() const {
    VarType t = type();
    return t == VarType::I2 || t == VarType::I4 || t == VarType::R8 || t == VarType::Bool;
}

double Variant::number() const {
    switch (type()) {
        case VarType::Empty: return 0;
        case VarType::I2: return i2();
        case VarType::I4: return i4();
        case VarType::R8: return r8();
        case VarType::Bool: return boolean().raw;
        default: throw Error(DISP_E_TYPEMISMATCH, "value is not a number");
    }
}

// A Bool goes through number(), so it compares by its raw number. Empty equals a Bool whose raw
// number is 0, and a Bool equals an I2 that holds the same raw number.
bool operator==(const Variant& a, const Variant& b) {
    if (a.isEmpty() && b.isEmpty()) return true;
    if (a.isEmpty() || b.isEmpty()) {
        const Variant& other = a.isEmpty() ? b : a;
        if (other.isNumeric()) return other.number() == 0;
        if (other.type() == VarType::Bstr) return other.text().empty();
        return false;
    }
    if (a.isNumeric() && b.isNumeric()) return a.number() == b.number();
    if (a.type() == VarType::Bstr && b.type() == VarType::Bstr) return a.text() == b.text();
    if (a.type() == VarType::Unknown && b.type() == VarType::Unknown) return a.object() == b.object();
    return false;
}

const char* Variant::typeName(VarType t) {
    switch (t) {
        case VarType::Empty: return "EMPTY";
        case VarType::I2: return "I2";
        case VarType::I4: return "I4";
        case VarType::R8: return "R8";
        case VarType::Bool: return "BOOL";
        case VarType::Bstr: return "BSTR";
        case VarType::Unknown: return "UNKNOWN";
    }
    return "?";
}

}  // namespace platform
