#pragma once
// The plain structs that a variable catalogue row is made of, and the signatures of the rules
// that choose an attribute from another variable's current value.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "base/ItemNames.h"
#include "hostlib/QBXHartComps.h"

namespace variables {

using namespace QBXHartComps;

// A short, ordered list of flag indexes (class flags, status-class flags).
struct IndexSet {
    std::array<Int32, 4> index{};
    std::size_t count = 0;

    constexpr IndexSet() = default;
    constexpr IndexSet(std::initializer_list<Int32> indexes) {
        for (Int32 i : indexes) {
            if (count == index.size()) throw "too many indexes";
            index[count++] = i;
        }
    }
    constexpr const Int32* begin() const { return index.data(); }
    constexpr const Int32* end() const { return index.data() + count; }
    constexpr std::size_t size() const { return count; }
};

// Rules read the current value of another variable through the Kernel at every call.
using ClassRule = IndexSet (*)(const Ptr<Kernel>& kernel);
using FormatRule = std::string_view (*)(const Ptr<Kernel>& kernel);
using LimitRule = Variant (*)(const Ptr<Kernel>& kernel);
using ValidityRule = bool (*)(const Ptr<Kernel>& kernel);

// Class flags: a constant set or a rule.
struct Classes {
    IndexSet set;
    ClassRule rule = nullptr;

    constexpr Classes(std::initializer_list<Int32> indexes) : set(indexes) {}
    constexpr Classes(ClassRule r) : rule(r) {}
};

// Handling flags (index 0 write, index 1 read). None: no handling group, the host's default stays.
enum class Access { None, Read, Write, ReadWrite };
using HandlingRule = Access (*)(const Ptr<Kernel>& kernel);

struct Handling {
    Access access = Access::None;
    HandlingRule rule = nullptr;

    constexpr Handling() = default;
    constexpr Handling(Access a) : access(a) {}
    constexpr Handling(HandlingRule r) : rule(r) {}
};

// A display or edit format: a constant, a rule, or nothing (the generic "%G" stays).
struct Format {
    std::string_view text;
    FormatRule rule = nullptr;

    constexpr Format() = default;
    constexpr Format(const char* t) : text(t) {}
    constexpr Format(FormatRule r) : rule(r) {}
    constexpr bool given() const { return rule != nullptr || !text.empty(); }
};

// A limit of range 0: a 16-bit integer, a double, a rule, or nothing.
struct Limit {
    enum class Kind { None, I2, R8, Rule };
    Kind kind = Kind::None;
    Int16 i2 = 0;
    double r8 = 0;
    LimitRule rule = nullptr;

    constexpr Limit() = default;
    constexpr Limit(int v) : kind(Kind::I2), i2(static_cast<Int16>(v)) {
        if (v < -32768 || v > 32767) throw "limit does not fit in 16 bits";
    }
    constexpr Limit(double v) : kind(Kind::R8), r8(v) {}
    constexpr Limit(LimitRule r) : kind(Kind::Rule), rule(r) {}
};

// One entry of an enumeration. A borrowed entry takes its description, at computation time,
// from the entry of the same value of the variable `borrowedFrom`, and gets an empty help.
struct EnumRow {
    Int32 value = 0;
    std::string_view description = {};
    std::string_view help = {};
    base::VariableName borrowedFrom = {};
};

// One output class of a status bit.
struct OutputClassSpec {
    Int32 output = 0;
    bool flag0 = false;
    bool flag1 = false;
};

// One bit of a bit enumeration. Own bits get a StatusClass with `statusFlags` and, where given, one
// output class; borrowed bits take the description from `borrowedFrom` and get no StatusClass.
struct BitRow {
    Int32 bit = 0;
    std::string_view description = {};
    IndexSet statusFlags = {};
    std::optional<OutputClassSpec> outputClass = {};
    base::VariableName borrowedFrom = {};
};

// The type group of a variable. Which members count depends on `kind`.
struct TypeSpec {
    Int32 kind = TypeFloat;
    Int16 size = 0;  // 0: not set (floats)
    // float and unsigned
    Format display = {};
    Format edit = {};
    Limit min = {};
    Limit max = {};
    // enumerated
    std::span<const EnumRow> entries = {};
    // bit-enumerated
    std::span<const BitRow> bits = {};
    // index
    base::ArrayName indexedArray = {};
};

// Formats and limits of an arithmetic variable.
struct Arithmetic {
    Format display = {};
    Format edit = {};
    Limit min = {};
    Limit max = {};
};

constexpr TypeSpec floating(Arithmetic a = {}) {
    return {.kind = TypeFloat, .display = a.display, .edit = a.edit, .min = a.min, .max = a.max};
}
constexpr TypeSpec unsignedInt(Int16 size, Arithmetic a = {}) {
    return {.kind = TypeUnsigned, .size = size, .display = a.display, .edit = a.edit, .min = a.min, .max = a.max};
}
constexpr TypeSpec enumerated(Int16 size, std::span<const EnumRow> entries) {
    return {.kind = TypeEnumerated, .size = size, .entries = entries};
}
constexpr TypeSpec bitEnumerated(std::span<const BitRow> bits) {
    return {.kind = TypeBitEnumerated, .size = 1, .bits = bits};
}
constexpr TypeSpec indexOf(base::ArrayName array) { return {.kind = TypeIndex, .size = 1, .indexedArray = array}; }
constexpr TypeSpec packedAscii(Int16 size) { return {.kind = TypePackedAscii, .size = size}; }
constexpr TypeSpec date() { return {.kind = TypeDate, .size = 3}; }

}  // namespace variables
