// The host side of method runs: the execution object and the simulated device behind SendCommand.
#include "Services.h"

namespace QBXHartComps::memory {

using platform::Error;

MethodExecutionObject::MethodExecutionObject(std::shared_ptr<HostState> h, bool top)
    : HostObject(std::move(h)), topLevel(top) {
    // Live executions are counted on the shared host state. CreateMethodExecution makes a run
    // top-level only when this count is zero, and the destructor's decrement keeps the count equal
    // to the number of objects alive.
    ++host().liveExecutions;
}

MethodExecutionObject::~MethodExecutionObject() { --host().liveExecutions; }

HostBool MethodExecutionObject::Aborted() {
    call("MethodExecution.Aborted");
    // Only a top-level run picks up the host's abort request. Once set, aborted is never cleared
    // here, so every later call also reports True.
    if (topLevel && host().abortRequested) aborted = platform::True;
    host().answer(Variant(aborted));
    return aborted;
}

std::vector<Ptr<ItemReference>> MethodExecutionObject::AbortMethods() {
    call("MethodExecution.AbortMethods");
    std::vector<Ptr<ItemReference>> refs;
    // Each call builds new reference objects of kind KindMethod, one per name in
    // host().abortMethods, in that order.
    for (const auto& name : host().abortMethods) {
        auto* ref = new ItemReferenceObject(shared());
        ref->name = name;
        ref->kind = KindMethod;
        refs.emplace_back(ref);
    }
    return refs;
}

void MethodExecutionObject::SetResponseCodeHandling(QBXHartComps::Byte code, Int32 handling) {
    call("MethodExecution.SetResponseCodeHandling", {static_cast<Int32>(code), handling});
}

void MethodExecutionObject::SetCommErrorHandling(Int32 handling) {
    call("MethodExecution.SetCommErrorHandling", {handling});
}

void MethodExecutionObject::SetDeviceStatusHandling(QBXHartComps::Byte mask, Int32 handling) {
    call("MethodExecution.SetDeviceStatusHandling", {static_cast<Int32>(mask), handling});
}

void MethodExecutionObject::SetNoDeviceHandling(Int32 handling) {
    call("MethodExecution.SetNoDeviceHandling", {handling});
}

void MethodExecutionObject::DisplayResponseStatus(Int16 command, Int32 responseCode) {
    call("MethodExecution.DisplayResponseStatus", {command, responseCode});
}

HostBool MethodExecutionObject::AssignInteger(const Text& variable, Int16 value) {
    call("MethodExecution.AssignInteger", {variable, value});
    // Returns False when the name does not find a VariableDefinitionObject; otherwise it stores
    // the value as a Variant.
    auto* v = dynamic_cast<VariableDefinitionObject*>(host().find(variable).get());
    if (!v) return platform::False;
    v->value = Variant(value);
    return platform::True;
}

Int32 MethodExecutionObject::SendCommand(Int16 command, Ptr<DataBuffer>& status) {
    call("MethodExecution.SendCommand", {command});
    auto* buffer = state<DataBufferObject>(status);
    // The response code is written to byte 0, so the buffer needs at least one byte.
    if (!buffer || buffer->bytes.empty()) throw Error(platform::E_INVALIDARG, "status buffer too small");
    HostState& h = host();
    Send sent{command, {}, 0};
    {
        // Held only for the block that computes the command and gets its response; it is released
        // before the buffer and the send log are updated.
        Paused quiet(h);
        Ptr<CommandDefinition> held = h.computeCommand(h.commandName(command));
        auto* definition = state<CommandDefinitionObject>(held);
        auto* transactions = state<TransactionListObject>(definition->transactions);
        if (transactions && !transactions->items.empty()) {
            // Request names come only from the last transaction's request. An item with no
            // reference, or a Nothing reference, gets an empty slot, so sent.request has one entry
            // per item.
            auto* request = state<DataItemListObject>(state<TransactionObject>(transactions->items.back())->request);
            for (const auto& item : request ? request->items : std::vector<Ptr<DataItem>>{}) {
                auto* data = state<DataItemObject>(item);
                if (data->reference && *data->reference)
                    sent.request.emplace_back(referenceName(*data->reference));
                else
                    sent.request.emplace_back(std::nullopt);
            }
        }
        if (h.device) {
            sent.response = h.device->transact(command, held);
        } else {
            auto it = h.responses.find(command);
            // Without a device, the answer comes from the responses table, and a command missing
            // from it answers 0.
            sent.response = it == h.responses.end() ? 0 : it->second;
        }
    }
    // The response is narrowed to a single byte.
    buffer->bytes[0] = static_cast<QBXHartComps::Byte>(sent.response);
    h.sends.push_back(std::move(sent));
    ++sendCount;
    // The host aborts the run after its Nth send, as a user would: the run's outcome says so.
    if (topLevel && h.abortAfterSend > 0 && sendCount == h.abortAfterSend) h.abortRequested = true;
    return 0;
}

}  // namespace QBXHartComps::memory
