#include "hostlib/ItemExport.h"

#include <functional>

namespace QBXHartComps::memory {

namespace {

using json::Writer;

void optText(Writer& out, const std::optional<Text>& t) { t ? out.string(*t) : out.null(); }
template <class N>
void optInt(Writer& out, const std::optional<N>& n) {
    n ? out.integer(*n) : out.null();
}
void optBool(Writer& out, const std::optional<HostBool>& b) { b ? out.boolean(static_cast<bool>(*b)) : out.null(); }

void writeRef(Writer& out, const Ptr<ItemReference>& ref) {
    auto* r = state<ItemReferenceObject>(ref);
    if (!r) {
        out.null();
        return;
    }
    out.beginObject().key("name").string(r->name).key("kind").integer(r->kind).endObject();
}

// A reference member: left out when never set, null when set to Nothing.
void refMember(Writer& out, const char* key, const OptionalRef& ref) {
    if (!ref) return;
    out.key(key);
    writeRef(out, *ref);
}

void refArray(Writer& out, const std::vector<Ptr<ItemReference>>& refs) {
    out.beginArray();
    for (const auto& r : refs) writeRef(out, r);
    out.endArray();
}

void trueFlags(Writer& out, const std::map<Int32, bool>& flags) {
    out.beginArray();
    for (const auto& [index, on] : flags)
        if (on) out.integer(index);
    out.endArray();
}

void writeClassFlags(Writer& out, const Ptr<IUnknown>& p) {
    if (auto* f = dynamic_cast<ClassFlagsObject*>(p.get()))
        trueFlags(out, f->flags);
    else
        out.null();
}

void writeType(Writer& out, const Ptr<TypeDescriptor>& type) {
    auto* t = state<TypeDescriptorObject>(type);
    if (!t) {
        out.null();
        return;
    }
    auto range0 = [&](const std::map<Int32, Variant>& m) {
        auto it = m.find(0);
        it == m.end() ? (void)out.null() : writeVariant(out, it->second);
    };
    out.beginObject();
    out.key("kind"), optInt(out, t->kind);
    out.key("size"), optInt(out, t->size);
    out.key("arithmeticOption"), optInt(out, t->arithmeticOption);
    out.key("scalingFactor");
    t->scalingFactor ? writeVariant(out, *t->scalingFactor) : (void)out.null();
    out.key("displayFormat"), optText(out, t->displayFormat);
    out.key("editFormat"), optText(out, t->editFormat);
    out.key("min"), range0(t->minValues);
    out.key("max"), range0(t->maxValues);
    out.key("maxEnumValue"), optInt(out, t->maxEnumValue);
    out.key("maxBitValue"), optInt(out, t->maxBitValue);
    out.key("enum");
    if (t->enumValues.empty()) {
        out.null();
    } else {
        out.beginArray();
        for (const auto& [value, entry] : t->enumValues) {
            auto* e = state<EnumValueObject>(entry);
            out.beginObject().key("value").integer(value);
            out.key("description"), optText(out, e ? e->description : std::nullopt);
            out.key("help"), optText(out, e ? e->help : std::nullopt);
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
            out.key("description"), optText(out, b ? b->description : std::nullopt);
            out.key("help"), optText(out, b ? b->help : std::nullopt);
            out.key("statusClasses");
            auto* s = b && b->statusClasses ? state<StatusClassObject>(*b->statusClasses) : nullptr;
            if (!s) {
                out.null();
            } else {
                out.beginObject().key("flags");
                trueFlags(out, s->flags);
                out.key("outputClasses").beginArray();
                if (auto* list = state<OutputClassListObject>(s->outputClasses))
                    for (const auto& oc : list->items) {
                        auto* o = state<OutputClassObject>(oc);
                        out.beginObject().key("output"), optInt(out, o->output);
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
    if (auto* a = state<ArrayDefinitionObject>(t->indexedArray); a && a->reference)
        out.string(state<ItemReferenceObject>(a->reference)->name);
    else
        out.null();
    out.key("indexValues");
    if (auto* l = state<IndexValueListObject>(t->indexValues)) {
        out.beginArray();
        for (const auto& v : l->values) writeVariant(out, v);
        out.endArray();
    } else {
        out.null();
    }
    out.endObject();
}

void writeVariable(Writer& out, VariableDefinitionObject& v) {
    out.key("label"), optText(out, v.label);
    out.key("help"), optText(out, v.help);
    out.key("constantUnit"), optText(out, v.constantUnit);
    out.key("valid").boolean(static_cast<bool>(v.valid));
    out.key("classes"), writeClassFlags(out, v.classes);
    out.key("handling");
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
        out.key("init"), optInt(out, d->init);
        refMember(out, "reference", d->reference);
        out.key("value");
        d->value ? writeVariant(out, *d->value) : (void)out.null();
        out.key("mask"), optInt(out, d->mask);
        out.key("info"), optBool(out, d->info);
        out.key("index"), optBool(out, d->index);
        out.endObject();
    }
    out.endArray();
}

void writeCommand(Writer& out, CommandDefinitionObject& c) {
    out.key("number"), optInt(out, c.number);
    out.key("operation"), optInt(out, c.operation);
    out.key("transactions").beginArray();
    if (auto* list = state<TransactionListObject>(c.transactions))
        for (const auto& tr : list->items) {
            auto* t = state<TransactionObject>(tr);
            out.beginObject().key("number"), optInt(out, t->number);
            out.key("request"), writeDataItems(out, t->request);
            out.key("reply"), writeDataItems(out, t->reply);
            out.endObject();
        }
    out.endArray();
    out.key("responseCodes");
    if (auto* list = state<ResponseCodeListObject>(c.responseCodes)) {
        out.beginArray();
        for (const auto& rc : list->items) {
            auto* r = state<ResponseCodeObject>(rc);
            out.beginObject().key("value"), optInt(out, r->value);
            out.key("type"), optInt(out, r->type);
            out.key("description"), optText(out, r->description);
            out.key("help"), optText(out, r->help);
            out.endObject();
        }
        out.endArray();
    } else {
        out.null();
    }
}

void writeMenu(Writer& out, MenuDefinitionObject& m) {
    out.key("label"), optText(out, m.label);
    out.key("items");
    if (auto* list = state<MenuItemListObject>(m.items)) {
        out.beginArray();
        for (const auto& it : list->items) {
            auto* item = state<MenuItemObject>(it);
            out.beginObject();
            refMember(out, "reference", item->reference);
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
    out.key("label"), optText(out, m.label);
    out.key("help"), optText(out, m.help);
    out.key("classes"), writeClassFlags(out, m.classes);
    out.key("valid").boolean(static_cast<bool>(m.valid));
}

void relationSide(Writer& out, const char* key, const Ptr<RelationItemList>& list) {
    out.key(key);
    if (auto* l = state<RelationItemListObject>(list))
        refArray(out, l->items);
    else
        out.null();
}

void writeArray(Writer& out, ArrayDefinitionObject& a) {
    out.key("label"), optText(out, a.label);
    out.key("elements");
    if (auto* list = state<ArrayEntryListObject>(a.elements)) {
        out.beginArray();
        for (const auto& e : list->items) {
            auto* entry = state<ArrayEntryObject>(e);
            out.beginObject().key("index").integer(entry->index);
            out.key("description"), optText(out, entry->description);
            out.key("help"), optText(out, entry->help);
            refMember(out, "reference", entry->reference);
            out.endObject();
        }
        out.endArray();
    } else {
        out.null();
    }
}

void writeCollection(Writer& out, CollectionDefinitionObject& c) {
    out.key("label"), optText(out, c.label);
    out.key("members");
    if (auto* list = state<CollectionEntryListObject>(c.members)) {
        out.beginArray();
        for (const auto& m : list->items) {
            auto* member = state<CollectionEntryObject>(m);
            out.beginObject().key("name"), optText(out, member->name);
            out.key("description"), optText(out, member->description);
            out.key("help"), optText(out, member->help);
            refMember(out, "reference", member->reference);
            out.endObject();
        }
        out.endArray();
    } else {
        out.null();
    }
}

std::string nameOf(const Ptr<ItemView>& view) {
    auto* reg = dynamic_cast<Registered*>(view.get());
    auto* ref = reg ? state<ItemReferenceObject>(reg->reference) : nullptr;
    return ref ? ref->name : std::string();
}

// One array of the registered items of type Concrete.
template <class Concrete>
void section(Writer& out, const char* key, const Host& host, const std::map<std::string, std::string>& errors,
             void (*write)(Writer&, Concrete&)) {
    out.key(key).beginArray();
    for (const auto& view : host.registered()) {
        auto* object = dynamic_cast<Concrete*>(view.get());
        if (!object) continue;
        std::string name = nameOf(view);
        out.beginObject().key("name").string(name);
        write(out, *object);
        if (auto it = errors.find(name); it != errors.end()) out.key("error").string(it->second);
        out.endObject();
    }
    out.endArray();
}

void writeRefresh(Writer& out, RefreshRelationDefinitionObject& r) {
    relationSide(out, "left", r.left);
    relationSide(out, "right", r.right);
}

void writeUnit(Writer& out, UnitRelationDefinitionObject& u) {
    out.key("unitVariable");
    u.unitVariable ? writeRef(out, *u.unitVariable) : (void)out.null();
    relationSide(out, "dependents", u.dependents);
}

}  // namespace

void writeVariant(json::Writer& out, const Variant& v) {
    out.beginObject().key("vt").string(Variant::typeName(v.type())).key("v");
    switch (v.type()) {
        case platform::VarType::Empty: out.null(); break;
        case platform::VarType::I2: out.integer(v.i2()); break;
        case platform::VarType::I4: out.integer(v.i4()); break;
        case platform::VarType::R8: out.number(v.r8()); break;
        case platform::VarType::Bool: out.boolean(static_cast<bool>(v.boolean())); break;
        case platform::VarType::Bstr: out.string(v.text()); break;
        case platform::VarType::Unknown: out.null(); break;
    }
    out.endObject();
}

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
