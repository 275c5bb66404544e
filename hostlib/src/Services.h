/*
 * Declares the in-memory host's service objects, each a HostObject over one host interface. They
 * cover the kernel's lookups of variables, arrays, collections, their elements and members, and
 * methods. They also cover the component model with its item dictionary and diagnostic log, and
 * one execution object per method run that serves as both MethodExecution and MethodContext. In
 * methods/MethodBodies.cpp a run gets that object from CreateMethodExecution, sets its handling,
 * then sends commands and polls Aborted after each send.
 */
#pragma once
// The host services that the in-memory host lends to a component's operations.
#include "hostlib/MemoryHost.h"

namespace QBXHartComps::memory {

class KernelObject final : public HostObject<Kernel> {
public:
    using HostObject::HostObject;
    Ptr<VariableDefinition> GetVariable(const Ptr<ItemReference>& reference) override;
    Ptr<ArrayDefinition> GetArray(const Ptr<ItemReference>& reference) override;
    Ptr<CollectionDefinition> GetCollection(const Ptr<ItemReference>& reference) override;
    Ptr<ItemView> ArrayElement(const Ptr<ArrayDefinition>& arrayView, const Variant& index) override;
    Ptr<ItemView> CollectionMember(const Ptr<CollectionDefinition>& collectionView, const Variant& memberName) override;
    Ptr<MethodDefinition> GetMethod(const Ptr<ItemReference>& reference) override;
};

class ComponentModelObject final : public HostObject<ComponentModel> {
public:
    using HostObject::HostObject;
    // Both arguments are non-const references; MethodBodies passes the caller's own object and
    // method name straight through and casts the result to both interfaces.
    Ptr<IUnknown> CreateMethodExecution(Ptr<IUnknown>& obj, Text& name) override;
    Ptr<ItemDictionary> Items() override;
    Ptr<DiagnosticLog> Diagnostics() override;
};

class ItemDictionaryObject final : public HostObject<ItemDictionary> {
public:
    using HostObject::HostObject;
    Ptr<ItemView> Item(const Ptr<ItemReference>& reference) override;
    void Add(const Ptr<ItemView>& item) override;
};

class DiagnosticLogObject final : public HostObject<DiagnosticLog> {
public:
    using HostObject::HostObject;
    void Write(const Text& text) override;
};

// One method run's execution object: MethodExecution and MethodContext.
class MethodExecutionObject final : public HostObject<MethodExecution, MethodContext> {
public:
    MethodExecutionObject(std::shared_ptr<HostState> host, bool topLevel);
    ~MethodExecutionObject() override;
    HostBool Aborted() override;
    std::vector<Ptr<ItemReference>> AbortMethods() override;
    void SetResponseCodeHandling(QBXHartComps::Byte code, Int32 handling) override;
    void SetCommErrorHandling(Int32 handling) override;
    void SetDeviceStatusHandling(QBXHartComps::Byte mask, Int32 handling) override;
    void SetNoDeviceHandling(Int32 handling) override;
    void DisplayResponseStatus(Int16 command, Int32 responseCode) override;
    HostBool AssignInteger(const Text& variable, Int16 value) override;
    // MethodBodies passes a three-byte buffer here and afterwards reads byte 0 as the response
    // code.
    Int32 SendCommand(Int16 command, Ptr<DataBuffer>& status) override;

    HostBool aborted = platform::False;
    bool topLevel;
    // Starts at zero on every new execution object; topLevel has no default and is set only
    // through the constructor.
    int sendCount = 0;
};

// The name of a reference as the host holds it (no recorded call).
std::string referenceName(const Ptr<ItemReference>& ref);

}  // namespace QBXHartComps::memory
