// The frame of a method run and the statements of the three body shapes.
#include <span>
#include <string_view>

#include "methods/Methods.h"

namespace methods {

namespace {

using platform::True;

// Handling values every body sets: code and mask 255 with handling 0, so that a send comes back
// on a non-zero response code and the body reports it itself.
constexpr Byte kAllCodes = 255;
constexpr Int32 kHandling = 0;

enum class Setter { CommError, NoDevice, ResponseCode, DeviceStatus };

enum class Op {
    AssignArrayIndex,  // variable_array_index = the row's value
    AssignConstant,    // variable = value
    Send,              // send command `value`, then abort check and response-code step
};

struct Statement {
    Op op;
    std::string_view variable;
    Int16 value;
};

struct Body {
    std::span<const Setter> setters;
    std::span<const Statement> statements;
};

constexpr Int16 kWriteUnitParameter = 145;
constexpr Int16 kReadDisplayFormat = 142;
constexpr Int16 kResetConfigurationChangeFlag = 38;

constexpr Setter kWriteSetters[] = {Setter::CommError, Setter::ResponseCode, Setter::DeviceStatus};
constexpr Setter kResetSetters[] = {Setter::CommError, Setter::NoDevice, Setter::ResponseCode, Setter::DeviceStatus};

constexpr Statement kSingleWrite[] = {
    {Op::AssignArrayIndex, "variable_array_index", 0},
    {Op::Send, {}, kWriteUnitParameter},
};
constexpr Statement kWriteThenReadFormat[] = {
    {Op::AssignArrayIndex, "variable_array_index", 0},
    {Op::Send, {}, kWriteUnitParameter},
    {Op::AssignConstant, "format_table_index", 0},
    {Op::Send, {}, kReadDisplayFormat},
};
constexpr Statement kReset[] = {
    {Op::Send, {}, kResetConfigurationChangeFlag},
};

constexpr Body bodyOf(BodyShape shape) {
    switch (shape) {
        case BodyShape::SingleWrite: return {kWriteSetters, kSingleWrite};
        case BodyShape::WriteThenReadFormat: return {kWriteSetters, kWriteThenReadFormat};
        case BodyShape::Reset: return {kResetSetters, kReset};
    }
    return {};
}

// One run: its status buffer, its execution object and the arguments it hands on to abort methods.
class Run {
public:
    Run(const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel, Text& name, Ptr<IUnknown>& obj,
        HostBool& inAbort)
        : kernel_(kernel), componentModel_(componentModel), obj_(obj), inAbort_(inAbort) {
        status_ = create<DataBuffer>();
        status_->Size(3);
        Ptr<IUnknown> execution = componentModel_->CreateMethodExecution(obj_, name);
        execution_ = execution.as<MethodExecution>();
        // The execution object is also the run's context; one without it ends the run here.
        execution.as<MethodContext>();
    }

    void set(Setter setter) {
        switch (setter) {
            case Setter::CommError: execution_->SetCommErrorHandling(kHandling); break;
            case Setter::NoDevice: execution_->SetNoDeviceHandling(kHandling); break;
            case Setter::ResponseCode: execution_->SetResponseCodeHandling(kAllCodes, kHandling); break;
            case Setter::DeviceStatus: execution_->SetDeviceStatusHandling(kAllCodes, kHandling); break;
        }
    }

    void assign(std::string_view variable, Int16 value) { execution_->AssignInteger(Text(variable), value); }

    // Sends `command` and reports a non-zero response code. False when the run has been aborted
    // and has run the abort protocol: the body ends there.
    bool send(Int16 command) {
        execution_->SendCommand(command, status_);
        if (abortCheck()) return false;
        if (status_->Byte(0) != 0) {
            execution_->DisplayResponseStatus(command, status_->Byte(0));
            if (abortCheck()) return false;
        }
        return true;
    }

private:
    // Fires when the host has aborted this run and the run is not itself an abort method. The test is
    // the bitwise And of the 16-bit Booleans, so any non-zero bit pattern counts.
    bool abortCheck() {
        if (!static_cast<bool>(execution_->Aborted() & ~inAbort_)) return false;
        runAbortMethods();
        return true;
    }

    // Runs each abort method through the dispatcher in abort mode, then lets the kernel fetch each.
    // The host sees both lookups of each method (its dictionary entry as a method, then the kernel's
    // definition); the run itself needs only the name, so their results are not kept.
    void runAbortMethods() {
        for (const Ptr<ItemReference>& ref : execution_->AbortMethods()) {
            componentModel_->Items()->Item(ref)->AsMethod();
            Text abortName = ref->Name();
            HostBool abortMode = True;
            executeMethod(kernel_, componentModel_, abortName, obj_, abortMode);
        }
        for (const Ptr<ItemReference>& ref : execution_->AbortMethods()) kernel_->GetMethod(ref);
    }

    const Ptr<Kernel>& kernel_;
    const Ptr<ComponentModel>& componentModel_;
    Ptr<IUnknown>& obj_;
    const HostBool& inAbort_;
    Ptr<DataBuffer> status_;
    Ptr<MethodExecution> execution_;
};

}  // namespace

void runBody(const MethodRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel, Text& name,
             Ptr<IUnknown>& obj, HostBool& inAbort) {
    const Body body = bodyOf(row.shape);
    Run run(kernel, componentModel, name, obj, inAbort);
    for (Setter setter : body.setters) run.set(setter);
    for (const Statement& statement : body.statements) {
        switch (statement.op) {
            case Op::AssignArrayIndex: run.assign(statement.variable, row.arrayIndex); break;
            case Op::AssignConstant: run.assign(statement.variable, statement.value); break;
            case Op::Send:
                if (!run.send(statement.value)) return;
                break;
        }
    }
}

}  // namespace methods
