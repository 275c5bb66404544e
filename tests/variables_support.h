#pragma once
// A loaded component whose variables have all been computed once, with readable views of what
// a variable computation left in the host's objects.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HostFixture.h"

namespace variables_test {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

// The sections of a multi-language text as (code, text); the default text before the first marker
// has the code "".
inline std::vector<std::pair<std::string, std::string>> sections(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    auto isMarker = [&](std::size_t i) {
        return i + 4 <= text.size() && text[i] == '|' && text[i + 3] == '|' && text[i + 1] >= 'a' && text[i + 1] <= 'z' &&
               text[i + 2] >= 'a' && text[i + 2] <= 'z';
    };
    std::string code;
    std::string current;
    bool any = false;
    for (std::size_t i = 0; i < text.size();) {
        if (isMarker(i)) {
            if (any || !current.empty()) out.emplace_back(code, current);
            code = std::string(text.substr(i + 1, 2));
            current.clear();
            any = true;
            i += 4;
        } else {
            current += text[i++];
        }
    }
    out.emplace_back(code, current);
    return out;
}

// The default-language text: the text before the first marker, or the "|en|" section without its
// padding blanks when the text starts with one.
inline std::string defaultSection(std::string_view text) {
    auto s = sections(text);
    if (s.front().first == "en") {
        std::string t = s.front().second;
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    }
    return s.front().first.empty() ? s.front().second : std::string();
}

inline std::vector<std::string> codes(std::string_view text) {
    std::vector<std::string> out;
    for (const auto& [code, _] : sections(text)) out.push_back(code);
    return out;
}

// "I2 5", "R8 0.01", "I4 7", ... for comparing limits with their VARIANT type.
inline std::string typed(const Variant& v) {
    std::string t = Variant::typeName(v.type());
    if (v.type() == platform::VarType::R8) {
        std::string n = std::to_string(v.r8());
        n.erase(n.find_last_not_of('0') + 1);
        if (n.back() == '.') n.pop_back();
        return t + " " + n;
    }
    if (v.isNumeric()) return t + " " + std::to_string(static_cast<long>(v.number()));
    if (v.type() == platform::VarType::Bstr) return t + " " + v.text();
    return t;
}

class VariablesFixture : public testing_support::HostFixture {
protected:
    VariablesFixture() {
        for (const auto& view : host.registered())
            if (auto* v = dynamic_cast<VariableDefinitionObject*>(view.get())) host.compute(nameOf(v));
        host.clearCalls();
    }

    static std::string nameOf(VariableDefinitionObject* v) { return state<ItemReferenceObject>(v->reference)->name; }

    // Runs ComputeVarAttrs as a host does and checks that the object passed in comes back.
    VariableDefinitionObject* compute(std::string_view name) {
        Ptr<VariableDefinition> obj(host.variable(name));
        Text text(name);
        Ptr<VariableDefinition> returned = host.model()->ComputeVarAttrs(host.kernel(), host.componentModel(), text, obj);
        EXPECT_EQ(returned.get(), static_cast<VariableDefinition*>(host.variable(name))) << name;
        return host.variable(name);
    }

    HostBool validity(std::string_view name, VariableDefinition* object) {
        Ptr<VariableDefinition> obj(object);
        Text text(name);
        return host.model()->ComputeVarValidity(host.kernel(), host.componentModel(), text, obj);
    }

    TypeDescriptorObject* descriptor(std::string_view name) const {
        return state<TypeDescriptorObject>(host.variable(name)->type);
    }

    // Class flags set True since the last clearCalls, in order.
    std::vector<int> classesSet() const {
        std::vector<int> out;
        for (const auto& c : host.calls())
            if (c.member == "VariableClassFlags.Flag" && c.args.at(1).boolean()) out.push_back(c.args.at(0).i4());
        return out;
    }

    // The flags a ClassFlagsObject holds True.
    static std::vector<int> flagsOn(const std::map<Int32, bool>& flags) {
        std::vector<int> out;
        for (auto [i, on] : flags)
            if (on) out.push_back(i);
        return out;
    }

    static std::string handlingOf(VariableDefinitionObject* v) {
        if (!v->handling) return "-";
        auto [write, read] = *v->handling;
        if (read && write) return "read, write";
        if (read) return "read";
        if (write) return "write";
        return "none";
    }

    // The stored enumeration entries as (value, description, help).
    struct Entry {
        Int32 value;
        std::string description, help;
    };
    static std::vector<Entry> entries(TypeDescriptorObject* d) {
        std::vector<Entry> out;
        for (const auto& [value, e] : d->enumValues) {
            auto* entry = state<EnumValueObject>(e);
            EXPECT_EQ(entry->value, value);
            out.push_back({value, entry->description.value_or("<unset>"), entry->help.value_or("<unset>")});
        }
        return out;
    }

    void setState(std::initializer_list<std::pair<const char*, Int16>> values) {
        for (auto [name, value] : values) host.setValue(name, Variant(value));
    }
};

}  // namespace variables_test
