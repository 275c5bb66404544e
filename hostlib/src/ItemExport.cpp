/*
 * Serializes the in-memory host's registered definitions into JSON through one json::Writer.
 * writeItems emits the registry and the command and relation lists, then one section per
 * definition kind; each section scans host.registered() and keeps only the views whose dynamic
 * type matches that kind. The per-kind writers hand each kept field to the member/value overloads,
 * which turn an unset optional into null; QBX_EXPORT_MEMBERS expands an interface's member list
 * into those same member calls. Every write lands in the writer's single stream, so each key must
 * be followed by exactly one value, and the calls must come in the order the output should have.
 */
#include "hostlib/ItemExport.h"

#include <optional>

namespace QBXHartComps::memory {

namespace {

using json::Writer;

// Writes {"name","kind"} for a reference that resolves to an ItemReferenceObject, and null
// otherwise. Null is written instead of skipping so that an array slot or a pending key still gets
// its one value.
void writeRef(Writer& out, const Ptr<ItemReference>& ref) {
    auto* r = state<ItemReferenceObject>(ref);
    if (!r) {
        out.null();
        return;
    }
    out.beginObject().key("name").string(r->name).key("kind").integer(r->kind).endObject();
}

// One slot per input reference, in vector order; a reference that does not resolve becomes null,
// so the array keeps the input's length.
void refArray(Writer& out, const std::vector<Ptr<ItemReference>>& refs) {
    out.beginArray();
    for (const auto& r : refs) writeRef(out, r);
    out.endArray();
}

// Writes only the indices mapped to true, in ascending key order because the map is ordered. For
// example {0:true, 2:false, 5:true} gives [0,5], and an empty map gives [].
void trueFlags(Writer& out, const std::map<Int32, bool>& flags) {
    out.beginArray();
    for (const auto& [index, on] : flags)
        if (on) out.integer(index);
    out.endArray();
}

// dynamic_cast yields null both for a null pointer and for any other object type, and both cases
// export null.
void writeClassFlags(Writer& out, const Ptr<IUnknown>& p) {
    if (auto* f = dynamic_cast<ClassFlagsObject*>(p.get()))
        trueFlags(out, f->flags);
    else
        out.null();
}

// Declared ahead because the DataItemList overload of value below calls it, while writeDataItems
// itself is built from member and value.
void writeDataItems(Writer& out, const Ptr<DataItemList>& list);

// What an object keeps, in its JSON form; a value never set is null.
void value(Writer& out, const Text& text) { out.string(text); }
void value(Writer& out, Int16 number) { out.integer(number); }
void value(Writer& out, Int32 number) { out.integer(number); }
// HostBool is converted to a plain bool so that the writer emits true or false.
void value(Writer& out, HostBool flag) { out.boolean(static_cast<bool>(flag)); }
void value(Writer& out, const Variant& v) { writeVariant(out, v); }
void value(Writer& out, const Ptr<DataItemList>& list) { writeDataItems(out, list); }
// A relation list that resolves becomes an array of references; one that does not resolve becomes
// null.
void value(Writer& out, const Ptr<RelationItemList>& list) {
    if (auto* l = state<RelationItemListObject>(list))
        refArray(out, l->items);
    else
        out.null();
}
// An empty optional becomes null; a set one is forwarded to the overload for T. The (void) cast
// gives both branches of the conditional the same type.
template <class T>
void value(Writer& out, const std::optional<T>& kept) {
    kept ? value(out, *kept) : (void)out.null();
}

// One member of an object: `key` and what the object keeps. A reference is left out when it was
// never set and null when it was set to Nothing.
template <class T>
void member(Writer& out, const char* key, const T& kept) {
    // The key and its value are written back to back, so the writer's pending-key state is
    // consumed by exactly this value.
    out.key(key);
    value(out, kept);
}
void member(Writer& out, const char* key, const OptionalRef& ref) {
    // The check comes before out.key so that no key is ever left without a value.
    if (!ref) return;
    out.key(key);
    writeRef(out, *ref);
}

// The members of `object` whose export follows its interface's list (QBX_MEMBERS_<Interface>):
// what each setter keeps, under the name of the state it is kept in, in slot order.
#define QBX_EXPORT_SETTER(Interface, Member, Parameter, field) member(out, #field, object.field);
// Swallows the list entries of the other two kinds, so they produce no code.
#define QBX_EXPORT_NOTHING(...)
// The list macro takes three callbacks; only the middle one, the setters, generates member calls
// here.
#define QBX_EXPORT_MEMBERS(Interface) QBX_MEMBERS_##Interface(QBX_EXPORT_NOTHING, QBX_EXPORT_SETTER, QBX_EXPORT_NOTHING)

// Writes a fixed key sequence, so every exported type object has the same shape. When the type
// does not resolve, the whole value is null.
void writeType(Writer& out, const Ptr<TypeDescriptor>& type) {
    auto* t = state<TypeDescriptorObject>(type);
    if (!t) {
        out.null();
        return;
    }
    // Only slot 0 of the min/max maps is exported. For example, minValues {0: I4 5, 1: I4 9} gives
    // "min":{"vt":…,"v":5}, and a map without key 0 gives null.
    auto range0 = [&](const std::map<Int32, Variant>& m) {
        auto it = m.find(0);
        it == m.end() ? (void)out.null() : writeVariant(out, it->second);
    };
    out.beginObject();
    member(out, "kind", t->kind);
    member(out, "size", t->size);
    member(out, "arithmeticOption", t->arithmeticOption);
    member(out, "scalingFactor", t->scalingFactor);
    member(out, "displayFormat", t->displayFormat);
    member(out, "editFormat", t->editFormat);
    // The comma operator writes the key and then its value as one statement.
    out.key("min"), range0(t->minValues);
    out.key("max"), range0(t->maxValues);
    member(out, "maxEnumValue", t->maxEnumValue);
    member(out, "maxBitValue", t->maxBitValue);
    out.key("enum");
    // An empty enumeration is written as null, not [].
    if (t->enumValues.empty()) {
        out.null();
    } else {
        out.beginArray();
        // Entries come out in stored order, which storeEntry keeps as first-insertion order. An
        // entry that does not resolve still gets its value, with null description and help.
        for (const auto& [value, entry] : t->enumValues) {
            auto* e = state<EnumValueObject>(entry);
            out.beginObject().key("value").integer(value);
            member(out, "description", e ? e->description : std::nullopt);
            member(out, "help", e ? e->help : std::nullopt);
            out.endObject();
        }
        out.endArray();
    }
    out.key("bits");
    if (t->bitEnumValues.empty()) {
        out.null();
    } else {
        out.beginArray();
        for (const auto& [value, entry] : t->bitEnumValues) {
            auto* b = state<BitEnumValueObject>(entry);
            out.beginObject().key("value").integer(value);
            member(out, "description", b ? b->description : std::nullopt);
            member(out, "help", b ? b->help : std::nullopt);
            out.key("statusClasses");
            // Null when statusClasses was never set, or when it does not resolve to a
            // StatusClassObject.
            auto* s = b && b->statusClasses ? state<StatusClassObject>(*b->statusClasses) : nullptr;
            if (!s) {
                out.null();
            } else {
                out.beginObject().key("flags");
                trueFlags(out, s->flags);
                out.key("outputClasses").beginArray();
                // A missing output class list leaves an empty array rather than null.
                if (auto* list = state<OutputClassListObject>(s->outputClasses))
                    for (const auto& oc : list->items) {
                        auto* o = state<OutputClassObject>(oc);
                        out.beginObject();
            member(out, "output", o->output);
                        // Both output-class flags are always written, as a two-element boolean
                        // array.
                        out.key("flags").beginArray().boolean(o->flags[0]).boolean(o->flags[1]).endArray();
                        out.endObject();
                    }
                out.endArray().endObject();
            }
            out.endObject();
        }
        out.endArray();
    }
    out.key("indexedArray");
    // Only the name of the indexed array's reference is exported. The value is null when there is
    // no array object or it has no reference.
    if (auto* a = state<ArrayDefinitionObject>(t->indexedArray); a && a->reference)
        out.string(state<ItemReferenceObject>(a->reference)->name);
    else
        out.null();
    out.key("indexValues");
    // Null when no index value list resolves; otherwise the variants in insertion order.
    if (auto* l = state<IndexValueListObject>(t->indexValues)) {
        out.beginArray();
        for (const auto& v : l->values) writeVariant(out, v);
        out.endArray();
    } else {
        out.null();
    }
    out.endObject();
}

// Adds members to the object that section has already opened; it does not open an object of its
// own. The type descriptor is written last.
void writeVariable(Writer& out, VariableDefinitionObject& v) {
    member(out, "label", v.label);
    member(out, "help", v.help);
    member(out, "constantUnit", v.constantUnit);
    member(out, "valid", v.valid);
    out.key("classes"), writeClassFlags(out, v.classes);
    out.key("handling");
    // Null until Handling has been called at least once. After that the indices of set slots are
    // listed; for example {false,true} gives [1].
    if (v.handling) {
        out.beginArray();
        for (int i = 0; i < 2; ++i)
            if ((*v.handling)[static_cast<std::size_t>(i)]) out.integer(i);
        out.endArray();
    } else {
        out.null();
    }
    out.key("actions");
    if (v.actions) {
        out.beginObject().key("methods");
        auto* list = state<ReferenceListObject>(v.actions->list);
        out.beginArray();
        // References that do not resolve are skipped here rather than written as null, so
        // "methods" may be shorter than the list.
        if (list)
            for (const auto& r : list->items)
                if (auto* ref = state<ItemReferenceObject>(r)) out.string(ref->name);
        out.endArray();
        out.key("actionKind").integer(v.actions->actionKind).key("option").integer(v.actions->option).endObject();
    } else {
        out.null();
    }
    out.key("type"), writeType(out, v.type);
}

// Null when the list does not resolve; otherwise one object per data item, with six members in a
// fixed order.
void writeDataItems(Writer& out, const Ptr<DataItemList>& list) {
    auto* l = state<DataItemListObject>(list);
    if (!l) {
        out.null();
        return;
    }
    out.beginArray();
    for (const auto& item : l->items) {
        auto* d = state<DataItemObject>(item);
        out.beginObject();
        member(out, "init", d->init);
        member(out, "reference", d->reference);
        member(out, "value", d->value);
        member(out, "mask", d->mask);
        member(out, "info", d->info);
        member(out, "index", d->index);
        out.endObject();
    }
    out.endArray();
}

// "transactions" is always an array, empty when the list does not resolve, whereas "responseCodes"
// becomes null in that case.
void writeCommand(Writer& out, CommandDefinitionObject& c) {
    member(out, "number", c.number);
    member(out, "operation", c.operation);
    out.key("transactions").beginArray();
    if (auto* list = state<TransactionListObject>(c.transactions))
        for (const auto& tr : list->items) {
            // The name `object` is what QBX_EXPORT_MEMBERS expects to find in scope.
            const auto& object = *state<TransactionObject>(tr);
            out.beginObject();
            QBX_EXPORT_MEMBERS(Transaction)
            out.endObject();
        }
    out.endArray();
    out.key("responseCodes");
    if (auto* list = state<ResponseCodeListObject>(c.responseCodes)) {
        out.beginArray();
        for (const auto& rc : list->items) {
            auto* r = state<ResponseCodeObject>(rc);
            out.beginObject();
            member(out, "value", r->value);
            member(out, "type", r->type);
            member(out, "description", r->description);
            member(out, "help", r->help);
            out.endObject();
        }
        out.endArray();
    } else {
        out.null();
    }
}

// "items" is null when the menu has no item list; each item's qualifiers are written as the codes
// set to true.
void writeMenu(Writer& out, MenuDefinitionObject& m) {
    member(out, "label", m.label);
    out.key("items");
    if (auto* list = state<MenuItemListObject>(m.items)) {
        out.beginArray();
        for (const auto& it : list->items) {
            auto* item = state<MenuItemObject>(it);
            out.beginObject();
            member(out, "reference", item->reference);
            out.key("qualifiers");
            trueFlags(out, item->qualifiers);
            out.endObject();
        }
        out.endArray();
    } else {
        out.null();
    }
}

void writeMethod(Writer& out, MethodDefinitionObject& m) {
    member(out, "label", m.label);
    member(out, "help", m.help);
    out.key("classes"), writeClassFlags(out, m.classes);
    member(out, "valid", m.valid);
}

// Elements follow the ArrayEntry member list, through the same `object` convention.
void writeArray(Writer& out, ArrayDefinitionObject& a) {
    member(out, "label", a.label);
    out.key("elements");
    if (auto* list = state<ArrayEntryListObject>(a.elements)) {
        out.beginArray();
        for (const auto& e : list->items) {
            const auto& object = *state<ArrayEntryObject>(e);
            out.beginObject();
            QBX_EXPORT_MEMBERS(ArrayEntry)
            out.endObject();
        }
        out.endArray();
    } else {
        out.null();
    }
}

// Members follow the CollectionEntry member list, through the same `object` convention.
void writeCollection(Writer& out, CollectionDefinitionObject& c) {
    member(out, "label", c.label);
    out.key("members");
    if (auto* list = state<CollectionEntryListObject>(c.members)) {
        out.beginArray();
        for (const auto& m : list->items) {
            const auto& object = *state<CollectionEntryObject>(m);
            out.beginObject();
            QBX_EXPORT_MEMBERS(CollectionEntry)
            out.endObject();
        }
        out.endArray();
    } else {
        out.null();
    }
}

// Returns an empty string when the view is not Registered or its reference does not resolve.
std::string nameOf(const Ptr<ItemView>& view) {
    auto* reg = dynamic_cast<Registered*>(view.get());
    auto* ref = reg ? state<ItemReferenceObject>(reg->reference) : nullptr;
    return ref ? ref->name : std::string();
}

// One array of the registered items of type Concrete.
template <class Concrete>
void section(Writer& out, const char* key, const Host& host, const std::map<std::string, std::string>& errors,
             void (*write)(Writer&, Concrete&)) {
    // Every section scans the whole registry in registration order. Views of other kinds are
    // skipped, so each item appears only in its own section.
    out.key(key).beginArray();
    for (const auto& view : host.registered()) {
        auto* object = dynamic_cast<Concrete*>(view.get());
        if (!object) continue;
        std::string name = nameOf(view);
        out.beginObject().key("name").string(name);
        write(out, *object);
        // The error text, when the map has one for this name, becomes the last member of the
        // item's object.
        if (auto it = errors.find(name); it != errors.end()) out.key("error").string(it->second);
        out.endObject();
    }
    out.endArray();
}

// The parameter is named `object` because the macro expansion refers to it by that name.
void writeRefresh(Writer& out, RefreshRelationDefinitionObject& object) { QBX_EXPORT_MEMBERS(RefreshRelationDefinition) }

void writeUnit(Writer& out, UnitRelationDefinitionObject& u) {
    out.key("unitVariable");
    // Null when unitVariable was never set; when it is set but Nothing, writeRef writes null as
    // well.
    u.unitVariable ? writeRef(out, *u.unitVariable) : (void)out.null();
    member(out, "dependents", u.dependents);
}

}  // namespace

void writeVariant(json::Writer& out, const Variant& v) {
    // Each variant becomes {"vt": type name, "v": value}; Empty and Unknown carry a null value.
    out.beginObject().key("vt").string(Variant::typeName(v.type())).key("v");
    switch (v.type()) {
        case platform::VarType::Empty: out.null(); break;
        case platform::VarType::I2: out.integer(v.i2()); break;
        case platform::VarType::I4: out.integer(v.i4()); break;
        // R8 goes through Writer::number, which turns NaN and infinities into null.
        case platform::VarType::R8: out.number(v.r8()); break;
        case platform::VarType::Bool: out.boolean(static_cast<bool>(v.boolean())); break;
        case platform::VarType::Bstr: out.string(v.text()); break;
        case platform::VarType::Unknown: out.null(); break;
    }
    out.endObject();
}

// Starts with a key, so the caller must already have opened an object. Sections are written in a
// fixed order after the registry and the two reference lists.
void writeItems(json::Writer& out, const Host& host, const std::map<std::string, std::string>& errors) {
    out.key("registered").beginArray();
    for (const auto& view : host.registered()) writeRef(out, dynamic_cast<Registered*>(view.get())->reference);
    out.endArray();
    out.key("commandList"), refArray(out, state<ReferenceListObject>(host.commandList())->items);
    out.key("relationList"), refArray(out, state<ReferenceListObject>(host.relationList())->items);
    section<VariableDefinitionObject>(out, "variables", host, errors, writeVariable);
    section<CommandDefinitionObject>(out, "commands", host, errors, writeCommand);
    section<MenuDefinitionObject>(out, "menus", host, errors, writeMenu);
    section<MethodDefinitionObject>(out, "methods", host, errors, writeMethod);
    section<RefreshRelationDefinitionObject>(out, "refreshRelations", host, errors, writeRefresh);
    section<UnitRelationDefinitionObject>(out, "unitRelations", host, errors, writeUnit);
    section<ArrayDefinitionObject>(out, "arrays", host, errors, writeArray);
    section<CollectionDefinitionObject>(out, "collections", host, errors, writeCollection);
}

}  // namespace QBXHartComps::memory
