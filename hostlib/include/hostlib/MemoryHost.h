#pragma once
// The in-memory host: what a device-configuration host holds for one device, kept in memory.
// It registers the host classes in the class table, lends a loaded component's data model its
// Kernel and ComponentModel, records every host call, can fail the Nth one, and simulates the
// device for method runs. One Host serves one thread at a time; objects created through the
// class table on a thread belong to the Host that is current there.
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/MemoryObjects.h"

namespace QBXHartComps::memory {

// One host call: "Object.Member" and its arguments (references recorded as their item's name),
// and for the reads that report it (MethodExecution.Aborted) the answer the host gave.
struct Call {
    std::string member;
    std::vector<Variant> args;
    std::optional<Variant> result = std::nullopt;
};

// One command sent by a method run.
struct Send {
    Int16 command;
    std::vector<std::optional<std::string>> request;  // variable names of the request items; nullopt: Nothing
    Int32 response;
};

// A device behind the host, answering the sends of method runs. Without one the host answers
// from its table of response codes and changes no value.
class Device {
public:
    virtual ~Device() = default;
    // Sends the command that `definition` (computed for this send) describes, stores what the reply
    // carries in the host's values and returns the response code; throws when the device cannot
    // be reached.
    virtual Int32 transact(Int16 number, const Ptr<CommandDefinition>& definition) = 0;
};

// Everything a Host holds; host objects share it.
struct HostState : std::enable_shared_from_this<HostState> {
    // The call counter, recorder and fault injection.
    void call(const char* member, std::vector<Variant> args);
    // Records `result` as the answer of the call just recorded.
    void answer(Variant result);
    std::size_t callCount = 0;
    bool recording = true;
    std::vector<Call> calls;
    std::size_t failAt = 0;  // the call number that fails; 0: none
    platform::HResult failWith = platform::E_FAIL;
    int paused = 0;  // host-internal work: neither counted nor recorded

    Ptr<IDDDataModel> model;
    Ptr<Kernel> kernel;
    Ptr<ComponentModel> componentModel;
    Ptr<ItemDictionary> items;
    Ptr<DiagnosticLog> diagnosticLog;
    Ptr<ReferenceList> commandList, relationList;

    std::vector<Ptr<ItemView>> registered;  // in ItemDictionary.Add order
    std::map<std::string, Ptr<ItemView>, std::less<>> byName;
    std::vector<std::string> diagnostics;

    std::set<std::pair<std::string, Int16>> droppedElements;
    std::set<std::pair<std::string, std::string>> droppedMembers;

    // Method runs.
    std::map<Int16, Int32> responses;  // command number -> response code (default 0)
    int abortAfterSend = 0;            // top-level run: Aborted after this many sends; 0: never
    std::vector<std::string> abortMethods;
    std::vector<Send> sends;
    int liveExecutions = 0;
    std::shared_ptr<Device> device;          // nullptr: the simulated answers above
    std::atomic<bool> abortRequested{false};  // the user aborted the top-level run; cleared at each run
    std::map<Int32, std::string> commandNumbers;  // HART number -> command name, learnt at the first lookup
    // The collection member that Kernel.CollectionMember answered last ("collection.member") and
    // its item, until the next menu entry is added.
    std::optional<std::pair<std::string, std::string>> memberAnswer;

    // Every registered command by HART number. The host learns the numbers once, by computing every
    // command; what that writes to the diagnostic log is not kept, since it is the host's own lookup.
    const std::map<Int32, std::string>& commandsByNumber();
    // The name of the registered command with HART number `number`; throws when there is none.
    std::string commandName(Int16 number);
    // Command `name` computed into a fresh definition, as the host does before it builds a message.
    Ptr<CommandDefinition> computeCommand(const std::string& name);

    // The registered item `name` (any kind), computed through the model if it never was.
    Ptr<ItemView> item(std::string_view name, bool compute);
    void computeItem(const Ptr<ItemView>& view);
    Ptr<ItemView> find(std::string_view name) const;
};

// Host-internal work while it lives: the host calls it makes are neither counted nor recorded.
class Paused {
public:
    explicit Paused(HostState& host) : host_(host) { ++host_.paused; }
    ~Paused() { --host_.paused; }
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;

private:
    HostState& host_;
};

template <class... Is>
void HostObject<Is...>::call(const char* member, std::vector<Variant> args) const {
    host_->call(member, std::move(args));
}

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The Host whose objects the class table creates on this thread.
    static Host* current();
    // Makes this Host current on the calling thread (the constructor does so for its thread).
    void makeCurrent();

    // The component's data model that lookups compute items through.
    void load(Ptr<IDDDataModel> model);
    const Ptr<IDDDataModel>& model() const { return state_->model; }
    const Ptr<Kernel>& kernel() const { return state_->kernel; }
    const Ptr<ComponentModel>& componentModel() const { return state_->componentModel; }
    const Ptr<ReferenceList>& commandList() const { return state_->commandList; }
    const Ptr<ReferenceList>& relationList() const { return state_->relationList; }

    // The eight Init operations in the host's order: variables, commands, menus, edit displays,
    // methods, relations, arrays, collections.
    void initAll();
    // Computes one registered item with the Compute operation of its kind (unit and refresh
    // relations with their specifiers); throws what the component throws.
    void compute(std::string_view name);
    // Every registered item, kind by kind in the host's order, item by item in registration order.
    std::vector<Ptr<ItemView>> itemsInHostOrder() const;

    // Registered items.
    Ptr<ItemView> item(std::string_view name) const { return state_->find(name); }
    const std::vector<Ptr<ItemView>>& registered() const { return state_->registered; }
    template <class Concrete>
    Concrete* object(std::string_view name) const {
        return dynamic_cast<Concrete*>(state_->find(name).get());
    }
    VariableDefinitionObject* variable(std::string_view name) const { return object<VariableDefinitionObject>(name); }

    // Current values of variables; throws for a name that is not a registered variable.
    void setValue(std::string_view variable, Variant value);
    Variant value(std::string_view variable) const;

    const std::vector<std::string>& diagnostics() const { return state_->diagnostics; }

    // Leave an element or member out of what the host holds whenever the array or collection is computed.
    void dropElement(std::string_view array, Int16 index);
    void dropMember(std::string_view collection, std::string_view member);

    // Recorder and fault injection.
    const std::vector<Call>& calls() const { return state_->calls; }
    void clearCalls() { state_->calls.clear(); }
    void record(bool on) { state_->recording = on; }
    std::size_t callCount() const { return state_->callCount; }
    // The `n`-th host call from now (1-based) fails with `hr`; 0 switches fault injection off.
    void failCall(std::size_t n, platform::HResult hr = platform::E_FAIL);

    // The simulated device and the host side of method runs.
    void setResponse(Int16 command, Int32 code) { state_->responses[command] = code; }
    void setAbortAfterSend(int n) { state_->abortAfterSend = n; }
    void setAbortMethods(std::vector<std::string> names) { state_->abortMethods = std::move(names); }
    const std::vector<Send>& sends() const { return state_->sends; }
    // Sends of method runs go to `device` from now on; nullptr returns to the simulated answers.
    void connect(std::shared_ptr<Device> device) { state_->device = std::move(device); }
    // Aborts the top-level run in progress, as a user's abort button does; safe from another thread.
    void requestAbort() { state_->abortRequested = true; }
    // Runs a method as a host does: ExecuteMethodBody with a fresh execution context and InAbort False.
    void runMethod(std::string_view name);

    HostState& state() const { return *state_; }

private:
    std::shared_ptr<HostState> state_;
};

}  // namespace QBXHartComps::memory
