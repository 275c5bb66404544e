/*
 * Declares the class that implements IDDDataModel for this device. It has one Init method per item
 * kind and one Compute or Execute method per query, and each query takes the item's name and the
 * object to fill or return.
 */
#pragma once
// The component's data model: registers every item of the device and dispatches each
// operation by item name to the item's builder. Holds no state.
#include "hostlib/QBXHartComps.h"

namespace shell {

using namespace QBXHartComps;

// Every method overrides IDDDataModel. Of the list parameters, only InitCommands uses commandList
// and only InitRelations uses relationList; the other Init methods ignore both.
class DDDataModelOperations : public IDDDataModel {
public:
    Ptr<ArrayDefinition> ComputeArrayAttrs(K, CM, Text& name, Ptr<ArrayDefinition>& obj) override;
    Ptr<CommandDefinition> ComputeCmdAttrs(K, CM, Text& name, Ptr<CommandDefinition>& obj) override;
    Ptr<CollectionDefinition> ComputeCollectionAttrs(K, CM, Text& name, Ptr<CollectionDefinition>& obj) override;
    Ptr<IUnknown> ComputeEditDisplayAttrs(K, CM, Text& name, Ptr<IUnknown>& obj) override;
    Ptr<MenuDefinition> ComputeMenuAttrs(K, CM, Text& name, Ptr<MenuDefinition>& obj) override;
    Ptr<MethodDefinition> ComputeMethodAttrs(K, CM, Text& name, Ptr<MethodDefinition>& obj) override;
    // Reports the validity the method object holds, with no lookup by name.
    HostBool ComputeMethodValidity(K, CM, Text& name, Ptr<MethodDefinition>& obj) override;
    Ptr<RefreshRelationDefinition> ComputeRefreshSpecifier(K, CM, Text& name,
                                                           Ptr<RefreshRelationDefinition>& obj) override;
    Ptr<UnitRelationDefinition> ComputeUnitSpecifier(K, CM, Text& name, Ptr<UnitRelationDefinition>& obj) override;
    Ptr<VariableDefinition> ComputeVarAttrs(K, CM, Text& name, Ptr<VariableDefinition>& obj) override;
    // Answers through ComputeVarAttrs, so it builds the full attributes.
    Ptr<VariableDefinition> ComputeVarType(K, CM, Text& name, Ptr<VariableDefinition>& obj) override;
    // Rebuilds only the validity part, then returns what the object reports.
    HostBool ComputeVarValidity(K, CM, Text& name, Ptr<VariableDefinition>& obj) override;
    Ptr<IUnknown> ComputeWriteAsOneSpecifier(K, CM, Text& name, Ptr<IUnknown>& obj) override;
    // inAbort is a reference, so the method body can change it for the caller.
    void ExecuteMethodBody(K, CM, Text& name, Ptr<IUnknown>& obj, HostBool& inAbort) override;
    Ptr<GenericCollection> GetCompilerAttrs() override;
    void InitArrays(CM, RL commandList, RL relationList) override;
    void InitCommands(CM, RL commandList, RL relationList) override;
    void InitCollections(CM, RL commandList, RL relationList) override;
    void InitEditDisplays(CM, RL commandList, RL relationList) override;
    void InitMenus(CM, RL commandList, RL relationList) override;
    void InitMethods(CM, RL commandList, RL relationList) override;
    void InitRelations(CM, RL commandList, RL relationList) override;
    void InitVariables(CM, RL commandList, RL relationList) override;
};

}  // namespace shell
