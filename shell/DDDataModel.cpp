/*
 * Implements the data model operations by looking each item name up in its kind's catalogue and,
 * when a row is found, handing it to the matching builder for arrays, commands, collections,
 * menus, methods, relations or variables. The Init methods register every catalogue row under its
 * kind with the CM argument. The Compute methods receive a name and an object and return what the
 * builder produced, or the object passed in when no row has that name. Edit displays and
 * write-as-one relations have no catalogue and return the object untouched.
 */
#include "shell/DDDataModel.h"

#include "arrays/Arrays.h"
#include "base/Dispatch.h"
#include "base/Registration.h"
#include "collections/Collections.h"
#include "commands/Commands.h"
#include "menus/Menus.h"
#include "methods/Methods.h"
#include "relations/RefreshRelations.h"
#include "relations/UnitRelations.h"
#include "variables/Variables.h"

namespace shell {

namespace {

// Runs the builder of the row named `name` and stores its result into `obj`; an unknown name
// leaves `obj` as it is. The name is only compared, before any builder runs, so a view of it serves
// where a copy would allocate for every name longer than the short-string buffer.
template <class Row, class Definition, class Build>
Ptr<Definition> dispatch(const base::Catalogue<Row>& catalogue, const Text& name, Ptr<Definition>& obj, Build build) {
    // The builder receives the caller's current object and its result replaces it, so the caller's
    // reference and the returned value are the same object.
    if (const Row* row = catalogue.find(std::string_view(name))) obj = build(*row, obj);
    return obj;
}

}  // namespace

Ptr<ArrayDefinition> DDDataModelOperations::ComputeArrayAttrs(K kernel, CM cm, Text& name,
                                                             Ptr<ArrayDefinition>& obj) {
    // Each Compute method differs only in its catalogue and builder; kernel and cm reach the
    // builder through the lambda's capture.
    return dispatch(arrays::arrayCatalogue(), name, obj,
                    [&](const auto& row, const auto& o) { return arrays::buildArray(row, kernel, cm, o); });
}

Ptr<CommandDefinition> DDDataModelOperations::ComputeCmdAttrs(K kernel, CM cm, Text& name,
                                                             Ptr<CommandDefinition>& obj) {
    return dispatch(commands::commandCatalogue(), name, obj,
                    [&](const auto& row, const auto& o) { return commands::buildCommand(row, kernel, cm, o); });
}

Ptr<CollectionDefinition> DDDataModelOperations::ComputeCollectionAttrs(K kernel, CM cm, Text& name,
                                                                       Ptr<CollectionDefinition>& obj) {
    return dispatch(collections::collectionCatalogue(), name, obj,
                    [&](const auto& row, const auto& o) { return collections::buildCollection(row, kernel, cm, o); });
}

// The device has no edit displays.
Ptr<IUnknown> DDDataModelOperations::ComputeEditDisplayAttrs(K, CM, Text&, Ptr<IUnknown>& obj) { return obj; }

Ptr<MenuDefinition> DDDataModelOperations::ComputeMenuAttrs(K kernel, CM cm, Text& name, Ptr<MenuDefinition>& obj) {
    return dispatch(menus::menuCatalogue(), name, obj,
                    [&](const auto& row, const auto& o) { return menus::buildMenu(row, kernel, cm, o); });
}

Ptr<MethodDefinition> DDDataModelOperations::ComputeMethodAttrs(K kernel, CM cm, Text& name,
                                                               Ptr<MethodDefinition>& obj) {
    return dispatch(methods::methodCatalogue(), name, obj,
                    [&](const auto& row, const auto& o) { return methods::buildMethod(row, kernel, cm, o); });
}

// No method has a validity rule: the answer is what the object holds.
HostBool DDDataModelOperations::ComputeMethodValidity(K, CM, Text&, Ptr<MethodDefinition>& obj) {
    // The object is read without a lookup by name, so it must already hold a method definition.
    return obj->Valid();
}

Ptr<RefreshRelationDefinition> DDDataModelOperations::ComputeRefreshSpecifier(K kernel, CM cm, Text& name,
                                                                             Ptr<RefreshRelationDefinition>& obj) {
    return dispatch(relations::refreshRelationCatalogue(), name, obj, [&](const auto& row, const auto& o) {
        return relations::buildRefreshRelation(row, kernel, cm, o);
    });
}

Ptr<UnitRelationDefinition> DDDataModelOperations::ComputeUnitSpecifier(K kernel, CM cm, Text& name,
                                                                       Ptr<UnitRelationDefinition>& obj) {
    return dispatch(relations::unitRelationCatalogue(), name, obj, [&](const auto& row, const auto& o) {
        return relations::buildUnitRelation(row, kernel, cm, o);
    });
}

Ptr<VariableDefinition> DDDataModelOperations::ComputeVarAttrs(K kernel, CM cm, Text& name,
                                                              Ptr<VariableDefinition>& obj) {
    return dispatch(variables::variableCatalogue(), name, obj,
                    [&](const auto& row, const auto& o) { return variables::buildVariable(row, kernel, cm, o); });
}

Ptr<VariableDefinition> DDDataModelOperations::ComputeVarType(K kernel, CM cm, Text& name,
                                                             Ptr<VariableDefinition>& obj) {
    // Type and attributes come from one builder, so a variable's type can never differ from the
    // attributes computed with it.
    return ComputeVarAttrs(kernel, cm, name, obj);
}

HostBool DDDataModelOperations::ComputeVarValidity(K kernel, CM cm, Text& name, Ptr<VariableDefinition>& obj) {
    // Only the validity builder runs here, not the full attribute build, and the object it returns
    // replaces obj before Valid is read.
    dispatch(variables::variableCatalogue(), name, obj, [&](const auto& row, const auto& o) {
        return variables::buildVariableValidity(row, kernel, cm, o);
    });
    // For a name with no row, the answer is whatever the passed object already reports.
    return obj->Valid();
}

// The device has no write-as-one relations.
Ptr<IUnknown> DDDataModelOperations::ComputeWriteAsOneSpecifier(K, CM, Text&, Ptr<IUnknown>& obj) { return obj; }

void DDDataModelOperations::ExecuteMethodBody(K kernel, CM cm, Text& name, Ptr<IUnknown>& obj, HostBool& inAbort) {
    // The abort flag is passed by reference, so the method runner can read and set it.
    methods::executeMethod(kernel, cm, name, obj, inAbort);
}

// A new, empty collection is returned on every call.
Ptr<GenericCollection> DDDataModelOperations::GetCompilerAttrs() { return create<GenericCollection>(); }

void DDDataModelOperations::InitArrays(CM cm, RL, RL) {
    // Arrays are registered only under their kind; both list parameters are ignored.
    base::registerAll<ArrayDefinition>(cm, arrays::arrayCatalogue(), KindArray);
}

void DDDataModelOperations::InitCommands(CM cm, RL commandList, RL) {
    // Commands alone also go to the command list the caller passes.
    base::registerAll<CommandDefinition>(cm, commands::commandCatalogue(), KindCommand, commandList);
}

void DDDataModelOperations::InitCollections(CM cm, RL, RL) {
    base::registerAll<CollectionDefinition>(cm, collections::collectionCatalogue(), KindCollection);
}

// The device has no edit displays.
void DDDataModelOperations::InitEditDisplays(CM, RL, RL) {}

void DDDataModelOperations::InitMenus(CM cm, RL, RL) {
    base::registerAll<MenuDefinition>(cm, menus::menuCatalogue(), KindMenu);
}

void DDDataModelOperations::InitMethods(CM cm, RL, RL) {
    base::registerAll<MethodDefinition>(cm, methods::methodCatalogue(), KindMethod);
}

// Unit relations first, then refresh relations; each reference also goes to RelationList.
void DDDataModelOperations::InitRelations(CM cm, RL, RL relationList) {
    // Both relation catalogues feed the same relation list, unit relations ahead of refresh
    // relations.
    base::registerAll<UnitRelationDefinition>(cm, relations::unitRelationCatalogue(), KindUnitRelation, relationList);
    base::registerAll<RefreshRelationDefinition>(cm, relations::refreshRelationCatalogue(), KindRefreshRelation,
                                           relationList);
}

void DDDataModelOperations::InitVariables(CM cm, RL, RL) {
    // Variables are registered only under their kind, without either list.
    base::registerAll<VariableDefinition>(cm, variables::variableCatalogue(), KindVariable);
}

}  // namespace shell
