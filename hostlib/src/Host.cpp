// The in-memory host: its state, the class table entries of its classes, and the host's own work.
#include "hostlib/MemoryHost.h"

#include <mutex>

#include "Services.h"

namespace QBXHartComps::memory {

using platform::Error;

namespace {

// Each thread has its own current host; the class factories create objects for this one and fail
// without it.
thread_local Host* tCurrent = nullptr;

template <class I, class C>
void registerHostClass(const char* creation) {
    // Creation first goes through HostState::call, so it is counted, recorded, and can be the
    // injected failure before any object exists.
    platform::registerClass(I::clsid, make<platform::IClassFactory, platform::FunctionFactory>([creation] {
                                Host* host = Host::current();
                                if (!host) throw Error(platform::E_UNEXPECTED, "no host on this thread");
                                host->state().call(creation, {});
                                return Ptr<IUnknown>(static_cast<I*>(new C(host->state().shared_from_this())));
                            }));
}

void registerHostClasses() {
    // Registration happens once per process, however many hosts are built.
    static std::once_flag once;
    std::call_once(once, [] {
        registerHostClass<ItemReference, ItemReferenceObject>("ItemReference.new");
        registerHostClass<ReferenceList, ReferenceListObject>("ReferenceList.new");
        registerHostClass<EnumValue, EnumValueObject>("EnumValue.new");
        registerHostClass<OutputClass, OutputClassObject>("OutputClass.new");
        registerHostClass<OutputClassList, OutputClassListObject>("OutputClassList.new");
        registerHostClass<StatusClass, StatusClassObject>("StatusClass.new");
        registerHostClass<BitEnumValue, BitEnumValueObject>("BitEnumValue.new");
        registerHostClass<IndexValueList, IndexValueListObject>("IndexValueList.new");
        registerHostClass<TypeDescriptor, TypeDescriptorObject>("TypeDescriptor.new");
        registerHostClass<VariableDefinition, VariableDefinitionObject>("VariableDefinition.new");
        registerHostClass<DataItem, DataItemObject>("DataItem.new");
        registerHostClass<DataItemList, DataItemListObject>("DataItemList.new");
        registerHostClass<Transaction, TransactionObject>("Transaction.new");
        registerHostClass<ResponseCode, ResponseCodeObject>("ResponseCode.new");
        registerHostClass<ResponseCodeList, ResponseCodeListObject>("ResponseCodeList.new");
        registerHostClass<CommandDefinition, CommandDefinitionObject>("CommandDefinition.new");
        registerHostClass<MenuItem, MenuItemObject>("MenuItem.new");
        registerHostClass<MenuItemList, MenuItemListObject>("MenuItemList.new");
        registerHostClass<MenuDefinition, MenuDefinitionObject>("MenuDefinition.new");
        registerHostClass<CollectionEntry, CollectionEntryObject>("CollectionEntry.new");
        registerHostClass<CollectionEntryList, CollectionEntryListObject>("CollectionEntryList.new");
        registerHostClass<CollectionDefinition, CollectionDefinitionObject>("CollectionDefinition.new");
        registerHostClass<ArrayEntry, ArrayEntryObject>("ArrayEntry.new");
        registerHostClass<ArrayEntryList, ArrayEntryListObject>("ArrayEntryList.new");
        registerHostClass<ArrayDefinition, ArrayDefinitionObject>("ArrayDefinition.new");
        registerHostClass<RelationItemList, RelationItemListObject>("RelationItemList.new");
        registerHostClass<RefreshRelationDefinition, RefreshRelationDefinitionObject>(
            "RefreshRelationDefinition.new");
        registerHostClass<UnitRelationDefinition, UnitRelationDefinitionObject>("UnitRelationDefinition.new");
        registerHostClass<MethodDefinition, MethodDefinitionObject>("MethodDefinition.new");
        registerHostClass<DataBuffer, DataBufferObject>("DataBuffer.new");
        registerHostClass<GenericCollection, GenericCollectionObject>("GenericCollection.new");
    });
}

// Returns -1 for a view that is not registered or whose reference has no state object.
Int32 kindOf(const Ptr<ItemView>& view) {
    auto* reg = dynamic_cast<Registered*>(view.get());
    auto* ref = reg ? state<ItemReferenceObject>(reg->reference) : nullptr;
    return ref ? ref->kind : -1;
}

}  // namespace

// ---------------------------------------------------------------- HostState

void HostState::call(const char* member, std::vector<Variant> args) {
    // Paused work returns before counting, so it neither records nor moves towards an injected
    // failure.
    if (paused) return;
    ++callCount;
    if (recording) calls.push_back(Call{member, std::move(args)});
    // Fires once: the trigger is cleared before the throw, so later calls go through.
    if (failAt != 0 && callCount == failAt) {
        failAt = 0;
        throw Error(failWith, std::string("injected failure of ") + member);
    }
}

void HostState::answer(Variant result) {
    // Attaches the result to the latest recorded call; otherwise the result is dropped.
    if (paused || !recording || calls.empty()) return;
    calls.back().result = std::move(result);
}

Ptr<ItemView> HostState::find(std::string_view name) const {
    auto it = byName.find(name);
    // A missing name gives a null pointer, not an error.
    return it == byName.end() ? Ptr<ItemView>() : it->second;
}

Ptr<ItemView> HostState::item(std::string_view name, bool compute) {
    Ptr<ItemView> view = find(name);
    if (!view) throw Error(platform::E_INVALIDARG, "no item named \"" + std::string(name) + "\"");
    if (compute) computeItem(view);
    return view;
}

void HostState::computeItem(const Ptr<ItemView>& view) {
    auto* reg = dynamic_cast<Registered*>(view.get());
    // Unregistered views, items already computed and a host with no model are left alone.
    if (!reg || reg->computed || !model) return;
    // Marked before the model runs, so a nested request for the same item returns at once instead
    // of recursing.
    reg->computed = true;
    try {
        Text name = state<ItemReferenceObject>(reg->reference)->name;
        switch (kindOf(view)) {
            case KindVariable: {
                auto obj = view.as<VariableDefinition>();
                model->ComputeVarAttrs(kernel, componentModel, name, obj);
                break;
            }
            case KindCommand: {
                auto obj = view.as<CommandDefinition>();
                model->ComputeCmdAttrs(kernel, componentModel, name, obj);
                break;
            }
            case KindMenu: {
                auto obj = view.as<MenuDefinition>();
                model->ComputeMenuAttrs(kernel, componentModel, name, obj);
                break;
            }
            case KindMethod: {
                auto obj = view.as<MethodDefinition>();
                model->ComputeMethodAttrs(kernel, componentModel, name, obj);
                break;
            }
            case KindRefreshRelation: {
                auto obj = view.as<RefreshRelationDefinition>();
                model->ComputeRefreshSpecifier(kernel, componentModel, name, obj);
                break;
            }
            case KindUnitRelation: {
                auto obj = view.as<UnitRelationDefinition>();
                model->ComputeUnitSpecifier(kernel, componentModel, name, obj);
                break;
            }
            case KindArray: {
                auto obj = view.as<ArrayDefinition>();
                model->ComputeArrayAttrs(kernel, componentModel, name, obj);
                break;
            }
            case KindCollection: {
                auto obj = view.as<CollectionDefinition>();
                model->ComputeCollectionAttrs(kernel, componentModel, name, obj);
                break;
            }
            // Kinds without a model call, such as edit displays, are simply marked computed.
            default: break;
        }
    } catch (...) {
        // A failed computation is unmarked, so the next request tries again.
        reg->computed = false;
        throw;
    }
}

// ---------------------------------------------------------------- Host

Host::Host() : state_(std::make_shared<HostState>()) {
    // Factories must be registered before the model creates any object through the classes.
    registerHostClasses();
    state_->kernel = make<Kernel, KernelObject>(state_);
    state_->componentModel = make<ComponentModel, ComponentModelObject>(state_);
    state_->items = make<ItemDictionary, ItemDictionaryObject>(state_);
    state_->diagnosticLog = make<DiagnosticLog, DiagnosticLogObject>(state_);
    state_->commandList = make<ReferenceList, ReferenceListObject>(state_);
    state_->relationList = make<ReferenceList, ReferenceListObject>(state_);
    // The newest host becomes current on the constructing thread.
    makeCurrent();
}

// Drops what the state holds, so that objects pointing back at it leave no cycle behind.
Host::~Host() {
    // Clears the current host only when it is this one, so a newer host stays current.
    if (tCurrent == this) tCurrent = nullptr;
    HostState& s = *state_;
    // Recorded call arguments and results may hold Variants as well.
    s.calls.clear();
    s.device.reset();
    // A value may hold one of the host's own objects (a Variant of an object).
    for (const auto& view : s.registered)
        if (auto* variable = dynamic_cast<VariableDefinitionObject*>(view.get())) variable->value = Variant();
    // Values are cleared before the registered views are dropped.
    s.byName.clear();
    s.registered.clear();
    s.model.reset();
    s.kernel.reset();
    s.componentModel.reset();
    s.items.reset();
    s.diagnosticLog.reset();
    s.commandList.reset();
    s.relationList.reset();
}

// Null when no host on this thread is current.
Host* Host::current() { return tCurrent; }
void Host::makeCurrent() { tCurrent = this; }

// Replaces the model; nothing is initialised until initAll.
void Host::load(Ptr<IDDDataModel> model) { state_->model = std::move(model); }

// Needs a loaded model; the kinds are initialised in the same order as the groups of
// itemsInHostOrder.
void Host::initAll() {
    auto& m = state_->model;
    auto& cm = state_->componentModel;
    auto& cl = state_->commandList;
    auto& rl = state_->relationList;
    m->InitVariables(cm, cl, rl);
    m->InitCommands(cm, cl, rl);
    m->InitMenus(cm, cl, rl);
    m->InitEditDisplays(cm, cl, rl);
    m->InitMethods(cm, cl, rl);
    m->InitRelations(cm, cl, rl);
    m->InitArrays(cm, cl, rl);
    m->InitCollections(cm, cl, rl);
}

// Clears the computed mark so the model runs again even if the item was computed before; an
// unknown name throws.
void Host::compute(std::string_view name) {
    Ptr<ItemView> view = state_->item(name, false);
    if (auto* reg = dynamic_cast<Registered*>(view.get())) reg->computed = false;
    state_->computeItem(view);
}

// Scans the registered views once per group, so items keep their registration order within a group
// and interleaved refresh and unit relations stay interleaved; views of a kind outside the table,
// including -1, are left out.
std::vector<Ptr<ItemView>> Host::itemsInHostOrder() const {
    // Kinds in the order the host initialises them; both relation kinds form one group.
    static constexpr Int32 order[][2] = {{KindVariable, KindVariable},
                                         {KindCommand, KindCommand},
                                         {KindMenu, KindMenu},
                                         {KindEditDisplay, KindEditDisplay},
                                         {KindMethod, KindMethod},
                                         {KindRefreshRelation, KindUnitRelation},
                                         {KindArray, KindArray},
                                         {KindCollection, KindCollection}};
    std::vector<Ptr<ItemView>> out;
    for (const auto& group : order)
        for (const auto& view : state_->registered)
            if (Int32 k = kindOf(view); k == group[0] || k == group[1]) out.push_back(view);
    return out;
}

void Host::setValue(std::string_view variable, Variant value) {
    auto* v = this->variable(variable);
    // Unknown names throw instead of creating a variable.
    if (!v) throw Error(platform::E_INVALIDARG, "no variable named \"" + std::string(variable) + "\"");
    v->value = std::move(value);
}

Variant Host::value(std::string_view variable) const {
    auto* v = this->variable(variable);
    // Returns a copy, so later changes to the variable do not reach it.
    if (!v) throw Error(platform::E_INVALIDARG, "no variable named \"" + std::string(variable) + "\"");
    return v->value;
}

void Host::dropElement(std::string_view array, Int16 index) {
    state_->droppedElements.emplace(std::string(array), index);
}

void Host::dropMember(std::string_view collection, std::string_view member) {
    state_->droppedMembers.emplace(std::string(collection), std::string(member));
}

void Host::failCall(std::size_t n, platform::HResult hr) {
    // Counts from now: with callCount at 10, failCall(3) makes the thirteenth call throw; n of 0
    // disarms.
    state_->failAt = n == 0 ? 0 : state_->callCount + n;
    state_->failWith = hr;
}

void Host::runMethod(std::string_view name) {
    Text methodName(name);
    Ptr<IUnknown> obj = state_->find(name);
    HostBool inAbort = platform::False;
    // A request to abort from an earlier method does not carry over to this run.
    state_->abortRequested = false;
    // The item may not exist, in which case a null object is passed.
    state_->model->ExecuteMethodBody(state_->kernel, state_->componentModel, methodName, obj, inAbort);
}

}  // namespace QBXHartComps::memory
