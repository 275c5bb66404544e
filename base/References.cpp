/*
 * Resolves references that reach an item through an array element or a collection member, each
 * time with new lookups through the Kernel. Every resolver first makes a new reference to the
 * array or collection by name. It then asks the Kernel for the element (by constant or variable
 * index) and, where needed, the member, and returns that item's reference. A failed step writes a
 * formatted diagnostic to the component model's log and yields null or an empty optional.
 */
#include "base/References.h"

#include <cstdio>

#include "base/Registration.h"

namespace base {

namespace {

// The log is fetched anew on every write, and its text comes from diagnosticText.
void writeDiagnostic(const Ptr<ComponentModel>& componentModel, const SourcePosition& at, std::string_view message) {
    Ptr<DiagnosticLog> log = componentModel->Diagnostics();
    log->Write(diagnosticText(at, message));
}

// The array's view that Kernel.ArrayElement accepts.
Ptr<ArrayDefinition> arrayView(const Ptr<Kernel>& kernel, std::string_view arrayName) {
    // The Kernel returns the definition, and AsItem()->AsArray() turns it into the array view.
    Ptr<ArrayDefinition> array = kernel->GetArray(makeReference(arrayName, KindArray));
    return array->AsItem()->AsArray();
}

// CommandDataItem accepts variables only; MenuEntry accepts variables, menus, edit displays and
// methods.
bool acceptedKind(const Ptr<ItemReference>& ref, KindTest test) {
    if (test == KindTest::CommandDataItem) return ref->Kind() == KindVariable;
    // Menu entries: the kind is read once for each of the four comparisons, all four always made.
    const bool notVariable = ref->Kind() != KindVariable;
    const bool notMenu = ref->Kind() != KindMenu;
    const bool notEditDisplay = ref->Kind() != KindEditDisplay;
    const bool notMethod = ref->Kind() != KindMethod;
    // The negated conjunction is true when the kind is any one of the four.
    return !(notVariable && notMenu && notEditDisplay && notMethod);
}

}  // namespace

std::string diagnosticText(const SourcePosition& at, std::string_view message) {
    char position[32];
    std::snprintf(position, sizeof position, ":%4d,%3d: ", at.line, at.column);
    std::string text;
    text.reserve(at.path.size() + 16 + message.size());
    text.append(at.path).append(position).append(message);
    return text;
}

Ptr<ItemReference> resolveElementMember(const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                                        std::string_view arrayName, Int16 index, std::string_view member,
                                        KindTest test, const SourcePosition& at) {
    Ptr<ItemView> result = kernel->ArrayElement(arrayView(kernel, arrayName), Variant(index));
    if (!result) {
        writeDiagnostic(componentModel, at, kEvaluatesToNothing);
    } else {
        // The member name goes to the Kernel as a string Variant.
        result = kernel->CollectionMember(result->AsCollection(), Variant(std::string(member)));
    }
    // This check catches both a missing element and a missing member.
    if (!result) {
        writeDiagnostic(componentModel, at, kEvaluatesToNothing);
        return nullptr;
    }
    Ptr<ItemReference> outcome = result->Reference();
    if (!acceptedKind(outcome, test)) {
        // The message is chosen by the test that failed.
        writeDiagnostic(componentModel, at, test == KindTest::CommandDataItem ? kMustBeVariable : kMustBeMenuEntry);
        return nullptr;
    }
    return outcome;
}

std::optional<Ptr<ItemReference>> resolveConstantElement(const Ptr<Kernel>& kernel,
                                                         const Ptr<ComponentModel>& componentModel,
                                                         std::string_view arrayName, Int16 index,
                                                         const SourcePosition& at) {
    Ptr<ItemView> element = kernel->ArrayElement(arrayView(kernel, arrayName), Variant(index));
    if (!element) {
        writeDiagnostic(componentModel, at, kEvaluatesToNothing);
        return std::nullopt;
    }
    // A found element gives an engaged optional holding its reference.
    return element->Reference();
}

Ptr<ItemReference> resolveVariableIndexElement(const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                                               std::string_view arrayName, std::string_view indexVariable,
                                               const SourcePosition& at) {
    Ptr<ItemView> arrayItem = kernel->GetArray(makeReference(arrayName, KindArray))->AsItem();
    // The index Variant is passed on as read, whatever type the variable holds.
    Variant index = kernel->GetVariable(makeReference(indexVariable, KindVariable))->Value();
    Ptr<ItemView> element = kernel->ArrayElement(arrayItem->AsArray(), index);
    if (!element) {
        writeDiagnostic(componentModel, at, kEvaluatesToNothing);
        return nullptr;
    }
    return element->Reference();
}

Ptr<ItemReference> resolveCollectionMember(const Ptr<Kernel>& kernel, std::string_view collectionName,
                                           std::string_view member) {
    Ptr<CollectionDefinition> collection = kernel->GetCollection(makeReference(collectionName, KindCollection));
    // Unlike the other resolvers, this one checks nothing and writes no diagnostic.
    Ptr<ItemView> result = kernel->CollectionMember(collection->AsItem()->AsCollection(), Variant(std::string(member)));
    return result->Reference();
}

}  // namespace base
