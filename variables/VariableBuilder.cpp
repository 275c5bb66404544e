// The generic variable builder: replays one catalogue row as host calls on a VariableDefinition.
// Groups run in one fixed order for every variable: validity, help, label, classes, handling,
// constant unit, type, post-edit actions. Nothing traps a host failure; what was written before
// it stays in the object.
#include <algorithm>

#include "base/Registration.h"
#include "variables/Rules.h"
#include "variables/Variables.h"

namespace variables {

using platform::False;
using platform::True;

namespace {

// Converts a C++ bool to the host's boolean type, for flags set from computed rule results.
HostBool hostBool(bool b) { return HostBool::of(b); }

// The description of entry `value` of variable `source`, looked up anew through the Kernel.
Text borrowedDescription(const Ptr<Kernel>& kernel, std::string_view source, Int32 value) {
    // The source variable is found by name at each computation, and each result in the chain is
    // dereferenced without a check. The source must be registered and must have an entry whose
    // value equals `value`.
    Ptr<VariableDefinition> found = kernel->GetVariable(base::makeReference(source, KindVariable));
    Ptr<VariableDefinition> variable = found->AsItem()->AsVariable();
    return variable->Type()->EnumValue(value)->Description();
}

void setClasses(const VariableRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                const Ptr<VariableDefinition>& obj) {
    Ptr<VariableClassFlags> classes = obj->Classes();
    // All thirteen flags are cleared before the new set is applied. Without this, a class set by
    // an earlier computation would stay when a rule returns a smaller set. Classes are always
    // rebuilt; handling is not.
    ResetVariableClasses(kernel, componentModel, classes);
    // A rule, when present, takes precedence over the constant set.
    const IndexSet set = row.classes.rule ? row.classes.rule(kernel) : row.classes.set;
    for (Int32 index : set) classes->Flag(index, True);
}

void setHandling(const VariableRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                 const Ptr<VariableDefinition>& obj) {
    // A row with no rule and Access::None leaves the host's handling untouched, without even a
    // reset.
    if (!row.handling.rule && row.handling.access == Access::None) return;
    // Both flags are cleared first, so a rule that moves from ReadWrite to Read also clears the
    // write flag.
    ResetHandling(kernel, componentModel, obj);
    const Access access = row.handling.rule ? row.handling.rule(kernel) : row.handling.access;
    // Handling index 1 is read and index 0 is write; ReadWrite sets both.
    if (access == Access::Read || access == Access::ReadWrite) obj->Handling(1, True);
    if (access == Access::Write || access == Access::ReadWrite) obj->Handling(0, True);
}

Text formatText(const Format& format, const Ptr<Kernel>& kernel) {
    // The rule is preferred over the text. Callers only reach this after Format::given() has
    // confirmed that one of the two is present.
    return Text(format.rule ? format.rule(kernel) : format.text);
}

Variant limitValue(const Limit& limit, const Ptr<Kernel>& kernel) {
    switch (limit.kind) {
        case Limit::Kind::I2: return Variant(limit.i2);
        case Limit::Kind::R8: return Variant(limit.r8);
        case Limit::Kind::Rule: return limit.rule(kernel);
        case Limit::Kind::None: break;
    }
    // Kind::None yields an empty Variant; fillArithmetic checks the kind first, so it never asks
    // for a None limit.
    return {};
}

// Scaling, generic formats and option first; then the variable's own formats and limits.
void fillArithmetic(const TypeSpec& type, const Ptr<Kernel>& kernel, const Ptr<TypeDescriptor>& descriptor) {
    // The generic values are written first, so a row without its own format keeps "%G". The row's
    // formats are written afterwards and are the last values given.
    descriptor->ScalingFactor(Variant(Int16(1)));
    descriptor->DisplayFormat("%G");
    descriptor->EditFormat("%G");
    descriptor->ArithmeticOption(0);
    if (type.display.given()) descriptor->DisplayFormat(formatText(type.display, kernel));
    if (type.edit.given()) descriptor->EditFormat(formatText(type.edit, kernel));
    // Only range 0 receives limits, and only for limits the row gives.
    if (type.min.kind != Limit::Kind::None) descriptor->MinValue(0, limitValue(type.min, kernel));
    if (type.max.kind != Limit::Kind::None) descriptor->MaxValue(0, limitValue(type.max, kernel));
}

// A float gets a new descriptor on every computation.
void buildFloat(const TypeSpec& type, const Ptr<Kernel>& kernel, const Ptr<VariableDefinition>& obj) {
    // A float replaces the variable's descriptor with a fresh one on every computation. The other
    // kinds modify the descriptor already returned by obj->Type().
    Ptr<TypeDescriptor> descriptor = create<TypeDescriptor>();
    obj->Type(descriptor);
    descriptor->Kind(TypeFloat);
    fillArithmetic(type, kernel, descriptor);
}

void buildUnsigned(const TypeSpec& type, const Ptr<Kernel>& kernel, const Ptr<VariableDefinition>& obj) {
    Ptr<TypeDescriptor> descriptor = obj->Type();
    descriptor->Kind(TypeUnsigned);
    descriptor->Size(type.size);
    fillArithmetic(type, kernel, descriptor);
}

void buildEnumerated(const TypeSpec& type, const Ptr<Kernel>& kernel, const Ptr<VariableDefinition>& obj) {
    Ptr<TypeDescriptor> descriptor = obj->Type();
    descriptor->Kind(TypeEnumerated);
    descriptor->Size(type.size);
    // The largest value among the entries becomes MaxEnumValue; for example, values 0, 1 and 5
    // give 5. The entries must not be empty.
    descriptor->MaxEnumValue(
        std::ranges::max(type.entries, {}, [](const EnumRow& e) { return e.value; }).value);
    for (const EnumRow& e : type.entries) {
        Ptr<EnumValue> entry = create<EnumValue>();
        entry->Value(e.value);
        if (!e.borrowedFrom.empty()) {
            // A borrowed entry takes its description from the source on every computation, so it
            // follows that variable's current text. The entry's own help is not used.
            entry->Description(borrowedDescription(kernel, e.borrowedFrom, e.value));
            entry->Help("");
        } else {
            entry->Description(Text(e.description));
            entry->Help(Text(e.help));
        }
        // The entry is stored under its value, so two rows with the same value target the same
        // slot.
        descriptor->EnumValue(e.value, entry);
    }
}

void buildBitEnumerated(const TypeSpec& type, const Ptr<Kernel>& kernel, const Ptr<VariableDefinition>& obj) {
    Ptr<TypeDescriptor> descriptor = obj->Type();
    descriptor->Kind(TypeBitEnumerated);
    descriptor->Size(1);
    // MaxBitValue is the largest bit among the rows, which must not be empty. The size is always 1
    // byte, whatever the row's size says.
    descriptor->MaxBitValue(std::ranges::max(type.bits, {}, [](const BitRow& b) { return b.bit; }).bit);
    for (const BitRow& b : type.bits) {
        Ptr<BitEnumValue> entry = create<BitEnumValue>();
        entry->Value(b.bit);
        if (!b.borrowedFrom.empty()) {
            entry->Description(borrowedDescription(kernel, b.borrowedFrom, b.bit));
            entry->Help("");
            // Action and Classes are cleared for both kinds of bit. Only an own bit then gets a
            // StatusClass; a borrowed bit gets none.
            entry->Action(nullptr);
            entry->Classes(nullptr);
            entry->StatusClasses(nullptr);
        } else {
            entry->Description(Text(b.description));
            entry->Help("");
            entry->Action(nullptr);
            entry->Classes(nullptr);
            // The status class and its output list are attached before they are filled, and every
            // own bit gets a list even when it stays empty.
            Ptr<StatusClass> status = create<StatusClass>();
            entry->StatusClasses(status);
            Ptr<OutputClassList> outputs = create<OutputClassList>();
            status->OutputClasses(outputs);
            for (Int32 index : b.statusFlags) status->Flag(index, True);
            // At most one output class is added; both of its flags come from the row.
            if (b.outputClass) {
                Ptr<OutputClass> output = create<OutputClass>();
                output->Output(b.outputClass->output);
                output->Flag(0, hostBool(b.outputClass->flag0));
                output->Flag(1, hostBool(b.outputClass->flag1));
                outputs->Add(output);
            }
        }
        descriptor->BitEnumValue(b.bit, entry);
    }
}

// The valid values are the element indexes that the array holds at this moment.
void buildIndex(const TypeSpec& type, const Ptr<Kernel>& kernel, const Ptr<VariableDefinition>& obj) {
    Ptr<TypeDescriptor> descriptor = obj->Type();
    descriptor->Kind(TypeIndex);
    descriptor->Size(type.size);
    // The indexed array is looked up by name at each computation. A fresh IndexValues list is
    // installed before the loop, so indexes from an earlier computation do not stay.
    Ptr<ArrayDefinition> array = kernel->GetArray(base::makeReference(type.indexedArray, KindArray));
    descriptor->IndexedArray(array->AsItem()->AsArray());
    descriptor->IndexValues(create<IndexValueList>());
    Ptr<ArrayEntryList> elements = descriptor->IndexedArray()->Elements();
    for (const Ptr<ArrayEntry>& element : elements->Enumerate()) {
        // Each element's Index is added in the order that Enumerate yields them.
        const Variant index(element->Index());
        descriptor->IndexValues()->Add(index);
    }
}

// Packed ASCII and date carry only a kind and a size. The size comes from packedAscii(size), or is
// 3 for date().
void buildSized(const TypeSpec& type, const Ptr<VariableDefinition>& obj) {
    Ptr<TypeDescriptor> descriptor = obj->Type();
    descriptor->Kind(type.kind);
    descriptor->Size(type.size);
}

void buildType(const TypeSpec& type, const Ptr<Kernel>& kernel, const Ptr<VariableDefinition>& obj) {
    switch (type.kind) {
        case TypeFloat: return buildFloat(type, kernel, obj);
        case TypeUnsigned: return buildUnsigned(type, kernel, obj);
        case TypeEnumerated: return buildEnumerated(type, kernel, obj);
        case TypeBitEnumerated: return buildBitEnumerated(type, kernel, obj);
        case TypeIndex: return buildIndex(type, kernel, obj);
        // Any kind not handled above lands here, not only packed ASCII and date.
        default: return buildSized(type, obj);  // packed ASCII, date
    }
}

void setActions(std::string_view method, const Ptr<VariableDefinition>& obj) {
    Ptr<ReferenceList> actions = create<ReferenceList>();
    actions->Add(base::makeReference(method, KindMethod));
    // Exactly one method reference is built from the name and becomes the action list.
    obj->SetActions(actions, 1, 0);
}

void setValidity(ValidityRule rule, const Ptr<Kernel>& kernel, const Ptr<VariableDefinition>& obj) {
    // True is written before the rule's result, so the value left on the object is always the
    // rule's.
    obj->Valid(True);
    obj->Valid(hostBool(rule(kernel)));
}

}  // namespace

// Covers indexes 0 to 12 inclusive, thirteen flags in all. The kernel and component model are not
// used.
void ResetVariableClasses(const Ptr<Kernel>&, const Ptr<ComponentModel>&, const Ptr<VariableClassFlags>& classes) {
    for (Int32 index = 0; index <= 12; ++index) classes->Flag(index, False);
}

void ResetHandling(const Ptr<Kernel>&, const Ptr<ComponentModel>&, const Ptr<VariableDefinition>& variable) {
    variable->Handling(0, False);
    variable->Handling(1, False);
}

Ptr<VariableDefinition> buildVariable(const VariableRow& row, const Ptr<Kernel>& kernel,
                                      const Ptr<ComponentModel>& componentModel, const Ptr<VariableDefinition>& obj) {
    // Groups run in this fixed order, and each optional group is skipped when the row leaves it
    // empty or null.
    if (row.validity) setValidity(row.validity, kernel, obj);
    if (!row.help.empty()) obj->Help(Text(row.help));
    if (!row.label.empty()) obj->Label(Text(row.label));
    setClasses(row, kernel, componentModel, obj);
    setHandling(row, kernel, componentModel, obj);
    if (!row.unit.empty()) obj->ConstantUnit(Text(row.unit));
    // The type is always built; a row with a default TypeSpec becomes a float with the generic
    // "%G" formats.
    buildType(row.type, kernel, obj);
    if (!row.action.empty()) setActions(row.action, obj);
    return obj;
}

Ptr<VariableDefinition> buildVariableValidity(const VariableRow& row, const Ptr<Kernel>& kernel,
                                              const Ptr<ComponentModel>&, const Ptr<VariableDefinition>& obj) {
    // Only validity is touched here; every other group keeps what the full builder wrote.
    if (row.validity) setValidity(row.validity, kernel, obj);
    return obj;
}

}  // namespace variables
