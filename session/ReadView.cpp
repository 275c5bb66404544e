/*
 * Fills a VariableView from the host's objects after the component computes the variable, and
 * renders values as display text. ReadView learns once, in its constructor, which variable holds
 * each dependent variable's unit: first from unit relations, then from collection members. Because
 * try_emplace keeps the first unit found, relations win over collections. unit() computes the unit
 * variable again on each call, so the unit text follows that variable's current value.
 */
#include "session/ReadView.h"

#include <algorithm>
#include <cmath>

#include "session/Language.h"
#include "session/NumberFormat.h"

namespace session {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using platform::VarType;
using platform::Variant;

namespace {

// Only range 0's limit, the entry under key 0, counts; a missing or non-numeric entry gives no
// limit.
std::optional<double> limit(const std::map<Int32, Variant>& limits) {
    auto it = limits.find(0);
    if (it == limits.end() || !it->second.isNumeric()) return std::nullopt;
    return it->second.number();
}

// Without the blanks that a format's width adds.
std::string trimmed(const std::string& text) {
    // An empty or all-blank text gives empty; otherwise the span from the first to the last
    // non-blank, so "  3.5 " gives "3.5".
    std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return {};
    return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

// Only I2 and I4 variants count as whole; a bit enumeration holding any other type falls through
// to number formatting.
bool isWhole(const Variant& v) { return v.type() == VarType::I2 || v.type() == VarType::I4; }

}  // namespace

// The lookup comes before compute, so an unknown name throws invalid-argument without computing.
// Compute runs before any field is read, so the fields hold what the component just wrote.
VariableView computeVariable(Host& host, std::string_view name) {
    auto* object = host.variable(name);
    if (!object) throw platform::Error(platform::E_INVALIDARG, "no variable named " + std::string(name));
    host.compute(name);
    VariableView v;
    v.name = std::string(name);
    v.label = object->label.value_or("");
    v.help = object->help.value_or("");
    v.constantUnit = object->constantUnit.value_or("");
    if (object->handling) {
        v.writable = (*object->handling)[0];
        v.readable = (*object->handling)[1];
    }
    if (auto* type = state<TypeDescriptorObject>(object->type)) {
        v.kind = type->kind.value_or(-1);
        if (type->size) v.size = *type->size;
        v.min = limit(type->minValues);
        v.max = limit(type->maxValues);
        if (type->displayFormat) v.displayFormat = *type->displayFormat;
        if (type->editFormat) v.editFormat = *type->editFormat;
        for (const auto& [value, entry] : type->enumValues) {
            auto* e = state<EnumValueObject>(entry);
            // An entry whose object or description is missing still appears, with an empty
            // description, so its value stays listed.
            v.enumeration.push_back({value, e && e->description ? *e->description : std::string()});
        }
        for (const auto& [bit, entry] : type->bitEnumValues) {
            auto* e = state<BitEnumValueObject>(entry);
            v.bits.push_back({bit, e && e->description ? *e->description : std::string()});
        }
        // Bits are sorted ascending so that displayText joins set bits lowest first; enumeration
        // entries keep their stored order.
        std::sort(v.bits.begin(), v.bits.end(), [](const EnumEntry& a, const EnumEntry& b) { return a.value < b.value; });
        if (auto* list = state<IndexValueListObject>(type->indexValues)) {
            for (const Variant& index : list->values)
                if (index.isNumeric()) v.indexValues.push_back(static_cast<std::int32_t>(index.number()));
        }
    }
    if (object->actions) {
        if (auto* list = state<ReferenceListObject>(object->actions->list)) {
            for (const auto& ref : list->items) v.postEditMethods.push_back(nameOf(ref));
        }
    }
    Text n(name);
    Ptr<VariableDefinition> definition = host.item(name).as<VariableDefinition>();
    // Validity is computed separately from the attributes; any result other than platform::False
    // counts as valid.
    v.valid = host.model()->ComputeVarValidity(host.kernel(), host.componentModel(), n, definition) != platform::False;
    v.value = object->value;
    return v;
}

std::string_view kindName(std::int32_t kind) {
    switch (kind) {
        case TypeFloat: return "float";
        case TypeUnsigned: return "unsigned";
        case TypeEnumerated: return "enumerated";
        case TypeBitEnumerated: return "bitEnumerated";
        case TypeIndex: return "index";
        case TypePackedAscii: return "packedAscii";
        case TypeDate: return "date";
        default: return "unknown";
    }
}

std::string displayText(const VariableView& v, std::string_view format, std::string_view language) {
    const Variant& value = v.value;
    if (value.type() == VarType::Bstr) return value.text();
    if (!value.isNumeric() || value.isEmpty()) return {};
    double number = value.number();
    // Enumerated and index variables use the first entry equal to the number; with no match they
    // fall through to the number format below.
    if (v.kind == TypeEnumerated || v.kind == TypeIndex) {
        for (const EnumEntry& e : v.enumeration)
            if (e.value == number) return languageSection(e.description, language);
    }
    // The descriptions of the set bits are joined with "; ", and a bit with no text is named "bit
    // N". Example: value 5 with bit 1 "A" and bit 4 without text gives "A; bit 4". A value with no
    // listed bit set gives empty text.
    if (v.kind == TypeBitEnumerated && isWhole(value)) {
        std::string shown;
        auto mask = static_cast<std::int64_t>(number);
        for (const EnumEntry& b : v.bits) {
            if ((mask & b.value) == 0) continue;
            std::string text = languageSection(b.description, language);
            shown += (shown.empty() ? "" : "; ") + (text.empty() ? "bit " + std::to_string(b.value) : text);
        }
        return shown;
    }
    if (auto f = NumberFormat::parse(format)) return f->format(number);
    // An unparsable format falls back to %G.
    return NumberFormat::parse("%G")->format(number);
}

std::string nameOf(const Ptr<ItemReference>& ref) {
    auto* r = state<ItemReferenceObject>(ref);
    return r ? r->name : std::string();
}

std::string shownText(const VariableView& v, std::string_view language) {
    return trimmed(displayText(v, v.displayFormat, language));
}

// Computes each relation's reference before reading its unit variable and dependents, and skips a
// relation whose computation throws. try_emplace keeps the first unit variable for each dependent,
// so an earlier relation wins over later ones and over collections.
ReadView::ReadView(Host& host) : host_(host) {
    for (const Ptr<ItemView>& view : host_.registered()) {
        auto* relation = dynamic_cast<UnitRelationDefinitionObject*>(view.get());
        if (!relation) continue;
        try {
            host_.compute(nameOf(relation->reference));
        } catch (const std::exception&) {
            continue;  // a relation that cannot be computed gives no unit
        }
        if (!relation->unitVariable || !*relation->unitVariable) continue;
        if (auto* dependents = state<RelationItemListObject>(relation->dependents))
            for (const auto& d : dependents->items) unitVariables_.try_emplace(nameOf(d), nameOf(*relation->unitVariable));
    }
    // Collections are read in a second pass, so they only fill dependents that no unit relation
    // covered.
    for (const Ptr<ItemView>& view : host_.registered()) {
        auto* collection = dynamic_cast<CollectionDefinitionObject*>(view.get());
        if (!collection) continue;
        try {
            host_.compute(nameOf(collection->reference));
        } catch (const std::exception&) {
            continue;
        }
        learnCollectionUnits(*collection);
    }
}

// HART's standard members of a device variable's collection name which unit member the limits,
// range values and value are expressed in; a unit relation, where there is one, goes first.
void ReadView::learnCollectionUnits(CollectionDefinitionObject& collection) {
    // Maps each unit member to the members expressed in it. Example: a collection whose
    // SENSOR_UNITS names variable su and whose UPPER_SENSOR_LIMIT names usl maps usl to su.
    static const std::map<std::string, std::vector<std::string>> unitMembers = {
        {"DIGITAL_UNITS", {"DIGITAL_VALUE"}},
        {"SENSOR_UNITS", {"UPPER_SENSOR_LIMIT", "LOWER_SENSOR_LIMIT", "MINIMUM_SPAN"}},
        {"RANGE_UNITS", {"UPPER_RANGE_VALUE", "LOWER_RANGE_VALUE"}},
    };
    auto* list = state<CollectionEntryListObject>(collection.members);
    if (!list) return;
    std::map<std::string, std::string> variableOf;  // member name -> the variable it refers to
    for (const auto& m : list->items) {
        auto* entry = state<CollectionEntryObject>(m);
        // Members without a name or with a Nothing reference are skipped; a repeated member name
        // keeps its last variable.
        if (entry && entry->name && entry->reference && *entry->reference)
            variableOf[*entry->name] = nameOf(*entry->reference);
    }
    for (const auto& [unitMember, members] : unitMembers) {
        auto unit = variableOf.find(unitMember);
        if (unit == variableOf.end()) continue;
        for (const std::string& member : members)
            if (auto value = variableOf.find(member); value != variableOf.end())
                unitVariables_.try_emplace(value->second, unit->second);
    }
}

// Computes the unit variable afresh on each call and throws what computeVariable throws. A
// dependent without a unit variable shows its constant unit in the language.
std::string ReadView::unit(const VariableView& v, std::string_view language) {
    auto unit = unitVariables_.find(v.name);
    if (unit == unitVariables_.end()) return languageSection(v.constantUnit, language);
    VariableView u = computeVariable(host_, unit->second);
    if (u.value.isEmpty()) return {};
    return shownText(u, language);
}

std::string ReadView::unitVariable(std::string_view name) const {
    auto unit = unitVariables_.find(std::string(name));
    return unit == unitVariables_.end() ? std::string() : unit->second;
}

bool ReadView::isUnitVariable(std::string_view name) const {
    // The map is keyed by dependent, so finding a unit variable takes a scan over all entries.
    return std::any_of(unitVariables_.begin(), unitVariables_.end(), [&](const auto& u) { return u.second == name; });
}

}  // namespace session
