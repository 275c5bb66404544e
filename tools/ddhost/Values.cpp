#include "tools/ddhost/Values.h"

#include <cstdio>
#include <iostream>

#include "tools/ddhost/Language.h"

namespace ddhost {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

namespace {

std::string nameOf(const Ptr<ItemReference>& ref) {
    auto* r = state<ItemReferenceObject>(ref);
    return r ? r->name : std::string();
}

}  // namespace

std::string valueText(const Variant& v) {
    switch (v.type()) {
        case platform::VarType::Empty: return "(no value)";
        case platform::VarType::I2: return std::to_string(v.i2());
        case platform::VarType::I4: return std::to_string(v.i4());
        case platform::VarType::R8: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", v.r8());
            return buf;
        }
        case platform::VarType::Bool: return v.boolean() ? "True" : "False";
        case platform::VarType::Bstr: return "\"" + v.text() + "\"";
        case platform::VarType::Unknown: return "(object)";
    }
    return "?";
}

void writePlain(json::Writer& out, const Variant& v) {
    switch (v.type()) {
        case platform::VarType::I2: out.integer(v.i2()); break;
        case platform::VarType::I4: out.integer(v.i4()); break;
        case platform::VarType::R8: out.number(v.r8()); break;
        case platform::VarType::Bool: out.boolean(static_cast<bool>(v.boolean())); break;
        case platform::VarType::Bstr: out.string(v.text()); break;
        case platform::VarType::Empty:
        case platform::VarType::Unknown: out.null(); break;
    }
}

ValueFormatter::ValueFormatter(Host& host, std::string_view language) : host_(host), language_(language) {
    for (const Ptr<ItemView>& view : host_.registered()) {
        auto* relation = dynamic_cast<UnitRelationDefinitionObject*>(view.get());
        if (!relation || !computed(nameOf(relation->reference))) continue;
        if (!relation->unitVariable || !*relation->unitVariable) continue;
        std::string unitVariable = nameOf(*relation->unitVariable);
        if (auto* dependents = state<RelationItemListObject>(relation->dependents)) {
            for (const auto& ref : dependents->items) unitOf_.try_emplace(nameOf(ref), unitVariable);
        }
    }
}

bool ValueFormatter::computed(const std::string& name) {
    if (done_.insert(name).second) {
        try {
            host_.compute(name);
        } catch (const std::exception& e) {
            errors_[name] = e.what();
            std::cerr << "ddhost: warning: computing " << name << " failed: " << e.what() << "\n";
        }
    }
    return !errors_.contains(name);
}

std::string ValueFormatter::errorText(const std::string& name) const { return " (error: " + errors_.at(name) + ")"; }

std::string ValueFormatter::label(const std::optional<Text>& text) const {
    if (!text) return {};
    std::string shown = languageSection(*text, language_);
    return shown.empty() ? shown : shown + " ";
}

std::string ValueFormatter::enumText(const VariableDefinitionObject& v, const Variant& value) const {
    auto* type = state<TypeDescriptorObject>(v.type);
    if (!type || !value.isNumeric() || type->enumValues.empty()) return {};
    for (const auto& [code, entry] : type->enumValues) {
        auto* e = state<EnumValueObject>(entry);
        if (code == value.number() && e && e->description) return languageSection(*e->description, language_);
    }
    return {};
}

std::string ValueFormatter::bitsText(const VariableDefinitionObject& v, std::uint32_t value) const {
    auto* type = state<TypeDescriptorObject>(v.type);
    if (!type) return {};
    std::string shown;
    for (const auto& [bit, entry] : type->bitEnumValues) {
        auto* e = state<BitEnumValueObject>(entry);
        if ((value & static_cast<std::uint32_t>(bit)) == 0 || !e || !e->description) continue;
        shown += (shown.empty() ? "" : ", ") + languageSection(*e->description, language_);
    }
    return shown;
}

std::string ValueFormatter::unitText(const std::string& name, const VariableDefinitionObject& v) {
    auto unit = unitOf_.find(name);
    if (unit == unitOf_.end()) return v.constantUnit ? languageSection(*v.constantUnit, language_) : std::string();
    auto* u = host_.variable(unit->second);
    if (!u || !computed(unit->second) || u->value.isEmpty()) return {};
    std::string shown = enumText(*u, u->value);
    return shown.empty() ? "(unit " + valueText(u->value) + ")" : shown;
}

std::string ValueFormatter::variableLine(const std::string& name) {
    auto* v = host_.variable(name);
    if (!v) return "[" + name + "] (not a variable)";
    if (!computed(name)) return "[" + name + "]" + errorText(name);
    std::string line = label(v->label) + "[" + name + "] = " + valueText(v->value);
    if (std::string shown = enumText(*v, v->value); !shown.empty()) line += " \"" + shown + "\"";
    if (std::string unit = unitText(name, *v); !unit.empty()) line += " " + unit;
    return line;
}

}  // namespace ddhost
