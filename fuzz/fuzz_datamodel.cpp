// libFuzzer target: drives the data model in an in-memory host with arbitrary item names, values
// of every type for the variables that rules and index references read, arbitrary array and
// collection contents, drops, failing host calls and method runs. The component and the host may
// fail with platform::Error; anything else (a crash, another exception, a sanitizer report, a
// hang) is a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "hostlib/MemoryHost.h"
#include "shell/ComponentClasses.h"

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using platform::Error;

// Variables whose current value the component reads: rules, index references, menu choices.
const char* const kReadVariables[] = {"service_index",       "simulation_mode",      "linearization_mode",
                                      "security_locking",    "format",               "format_table_index",
                                      "variable_array_index", "application"};

// Returns the name an item was registered under, or an empty string when the view is not a
// Registered or its reference holds no ItemReferenceObject state; the constructor collects these
// names so that itemName can pick real ones.
std::string nameOf(const Ptr<ItemView>& view) {
    auto* reg = dynamic_cast<Registered*>(view.get());
    auto* ref = reg ? state<ItemReferenceObject>(reg->reference) : nullptr;
    return ref ? ref->name : std::string();
}

// Turns the fuzzer's bytes into host operations on one Host; every choice is taken from the same
// provider, so the order of the Consume calls below decides what an input means.
class Driver {
public:
    // Loads and registers the component before any step; names_ is filled only here, from the
    // items registered at this point.
    Driver(const Ptr<IDDDataModel>& component, FuzzedDataProvider& in) : in_(in) {
        host_.load(component);
        host_.initAll();
        for (const auto& view : host_.registered()) names_.push_back(nameOf(view));
    }

    void step() {
        // Picks one of twelve operations, each with an equal share of the range 0 to 11.
        switch (in_.ConsumeIntegralInRange<int>(0, 11)) {
            case 0: setValue(); break;
            case 1: attempt([&] { host_.compute(itemName()); }); break;
            case 2: computeByOperation(); break;
            case 3: host_.dropElement(itemName(), in_.ConsumeIntegral<Int16>()); break;
            case 4: host_.dropMember(itemName(), anyName()); break;
            case 5: rewriteArray(); break;
            case 6: rewriteCollection(); break;
            case 7: runMethod(); break;
            case 8: host_.failCall(in_.ConsumeIntegralInRange<std::size_t>(0, 400), platform::E_FAIL); break;
            case 9: host_.setResponse(in_.ConsumeIntegral<Int16>(), in_.ConsumeIntegral<Int32>()); break;
            case 10: attempt([&] { host_.initAll(); }); break;  // registering twice is refused
            case 11: rewriteReference(); break;
        }
        // The recorder is not under test; keep it from growing without bound.
        if (host_.calls().size() > 20000) host_.clearCalls();
    }

private:
    // Runs f and catches only platform::Error; any other exception leaves the target and is
    // reported by libFuzzer as a finding.
    template <class F>
    void attempt(F f) {
        try {
            f();
        } catch (const Error&) {
            // A host call failed or the host refused: both are answers, not findings.
        }
    }

    // On one bool, a fresh string of up to 64 bytes, else itemName, which mostly yields a
    // registered name.
    std::string anyName() {
        if (in_.ConsumeBool()) return in_.ConsumeRandomLengthString(64);
        return itemName();
    }
    std::string itemName() {
        // A registered name with chance 15/16, else a random string; e.g. with three names, a draw
        // of 0 in 0..15 gives a random string, and any other draw picks names_[0], names_[1] or
        // names_[2] by a second draw.
        if (names_.empty() || in_.ConsumeIntegralInRange<int>(0, 15) == 0) return in_.ConsumeRandomLengthString(64);
        return names_[in_.ConsumeIntegralInRange<std::size_t>(0, names_.size() - 1)];
    }

    Variant anyValue() {
        // Nine kinds of Variant: empty, Int16, Int32, double, a fixed edge double, HostBool,
        // string, a null interface, and a pointer to an item looked up by name.
        switch (in_.ConsumeIntegralInRange<int>(0, 8)) {
            case 0: return Variant();
            case 1: return Variant(in_.ConsumeIntegral<Int16>());
            case 2: return Variant(in_.ConsumeIntegral<Int32>());
            case 3: return Variant(in_.ConsumeFloatingPoint<double>());
            case 4: {
                // Edge doubles that ConsumeFloatingPoint seldom produces, among them NaN, both
                // infinities, a very large finite value and negative zero.
                constexpr double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(), 1e300, -0.0, 32767.5, 240.0};
                return Variant(odd[in_.ConsumeIntegralInRange<std::size_t>(0, std::size(odd) - 1)]);
            }
            case 5: return Variant(HostBool{in_.ConsumeIntegral<Int16>()});
            case 6: return Variant(in_.ConsumeRandomLengthString(32));
            case 7: return Variant(Ptr<IUnknown>());
            default: return Variant(Ptr<IUnknown>(static_cast<IUnknown*>(host_.item(itemName()).get())));
        }
    }

    void setValue() {
        // Half the time the name comes from kReadVariables, so that rules and index references
        // read odd values; otherwise any item name.
        std::string name = in_.ConsumeBool() ? kReadVariables[in_.ConsumeIntegralInRange<std::size_t>(0, std::size(kReadVariables) - 1)]
                                             : itemName();
        Variant value = anyValue();
        attempt([&] { host_.setValue(name, std::move(value)); });
    }

    // One Compute operation by its own choice of name and object, as a careless host would call it.
    void computeByOperation() {
        // The name, view, model, kernel and component model are taken before the switch, so every
        // case receives the same inputs, and these Consume calls always come first.
        Text name = anyName();
        const Ptr<ItemView> view = host_.item(itemName());
        const Ptr<IDDDataModel>& m = host_.model();
        const Ptr<Kernel>& k = host_.kernel();
        const Ptr<ComponentModel>& cm = host_.componentModel();
        // With chance 1/8 each typed case below passes an empty object instead of the view's cast.
        const bool nothing = in_.ConsumeIntegralInRange<int>(0, 7) == 0;
        // The null pointer argument only carries the type D; the lambda yields an empty Ptr<D>
        // when nothing is set, else whatever view.tryAs<D>() gives for this view, which may be of
        // another kind.
        auto obj = [&]<class D>(D*) { return nothing ? Ptr<D>() : view.tryAs<D>(); };
        attempt([&] {
            switch (in_.ConsumeIntegralInRange<int>(0, 12)) {
                case 0: { auto o = obj((VariableDefinition*)nullptr); m->ComputeVarAttrs(k, cm, name, o); break; }
                case 1: { auto o = obj((VariableDefinition*)nullptr); m->ComputeVarType(k, cm, name, o); break; }
                case 2: { auto o = obj((VariableDefinition*)nullptr); m->ComputeVarValidity(k, cm, name, o); break; }
                case 3: { auto o = obj((CommandDefinition*)nullptr); m->ComputeCmdAttrs(k, cm, name, o); break; }
                case 4: { auto o = obj((MenuDefinition*)nullptr); m->ComputeMenuAttrs(k, cm, name, o); break; }
                case 5: { auto o = obj((MethodDefinition*)nullptr); m->ComputeMethodAttrs(k, cm, name, o); break; }
                case 6: { auto o = obj((MethodDefinition*)nullptr); m->ComputeMethodValidity(k, cm, name, o); break; }
                case 7: { auto o = obj((RefreshRelationDefinition*)nullptr); m->ComputeRefreshSpecifier(k, cm, name, o); break; }
                case 8: { auto o = obj((UnitRelationDefinition*)nullptr); m->ComputeUnitSpecifier(k, cm, name, o); break; }
                case 9: { auto o = obj((ArrayDefinition*)nullptr); m->ComputeArrayAttrs(k, cm, name, o); break; }
                case 10: { auto o = obj((CollectionDefinition*)nullptr); m->ComputeCollectionAttrs(k, cm, name, o); break; }
                // Both calls receive the view as a plain IUnknown, whatever nothing holds.
                case 11: { Ptr<IUnknown> o = view; m->ComputeEditDisplayAttrs(k, cm, name, o); m->ComputeWriteAsOneSpecifier(k, cm, name, o); break; }
                default: m->GetCompilerAttrs(); break;
            }
        });
    }

    // A reference as the host might hold one: a real item, an item of another kind, a name of
    // nothing, or Nothing.
    Ptr<ItemReference> anyReference() {
        // One time in six the reference is Nothing; otherwise a new ItemReferenceObject on the
        // host's state, named by anyName and given either a kind from -1 to 10 or KindVariable.
        if (in_.ConsumeIntegralInRange<int>(0, 5) == 0) return nullptr;
        auto* ref = new ItemReferenceObject(host_.state().shared_from_this());
        ref->name = anyName();
        ref->kind = in_.ConsumeBool() ? in_.ConsumeIntegralInRange<Int32>(-1, 10) : KindVariable;
        return Ptr<ItemReference>(ref);
    }

    // Writes into an array's public state between computations: entries with other indexes,
    // other references, removed entries, or no list at all.
    void rewriteArray() {
        // A name that is not an array yields no object and ends the step.
        auto* array = host_.object<ArrayDefinitionObject>(itemName());
        if (!array) return;
        auto* list = state<ArrayEntryListObject>(array->elements);
        // One time in ten, or when the array holds no entry list, the list is removed altogether.
        if (!list || in_.ConsumeIntegralInRange<int>(0, 9) == 0) {
            array->elements = nullptr;
            return;
        }
        // An empty list has no position to pick; the return keeps size() - 1 from wrapping round.
        if (list->items.empty()) return;
        std::size_t at = in_.ConsumeIntegralInRange<std::size_t>(0, list->items.size() - 1);
        switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: list->items.erase(list->items.begin() + static_cast<std::ptrdiff_t>(at)); break;
            // Any Int16, so the entry's index may repeat another entry's or be negative.
            case 1: state<ArrayEntryObject>(list->items[at])->index = in_.ConsumeIntegral<Int16>(); break;
            case 2: state<ArrayEntryObject>(list->items[at])->reference = anyReference(); break;
            default: state<ArrayEntryObject>(list->items[at])->reference = std::nullopt; break;
        }
    }

    void rewriteCollection() {
        auto* collection = host_.object<CollectionDefinitionObject>(itemName());
        if (!collection) return;
        auto* list = state<CollectionEntryListObject>(collection->members);
        if (!list || in_.ConsumeIntegralInRange<int>(0, 9) == 0) {
            collection->members = nullptr;
            return;
        }
        if (list->items.empty()) return;
        std::size_t at = in_.ConsumeIntegralInRange<std::size_t>(0, list->items.size() - 1);
        // member is used only in cases 1 to 3; case 0 erases the entry without touching it.
        auto* member = state<CollectionEntryObject>(list->items[at]);
        switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: list->items.erase(list->items.begin() + static_cast<std::ptrdiff_t>(at)); break;
            case 1: member->name = in_.ConsumeRandomLengthString(32); break;
            case 2: member->reference = anyReference(); break;
            default: member->name = std::nullopt; break;
        }
    }

    // The item reference an item was registered under, renamed or given another kind.
    void rewriteReference() {
        // Changes the registration's own reference state in place, so later lookups and
        // computations meet a renamed item or one of another kind.
        auto* reg = dynamic_cast<Registered*>(host_.item(itemName()).get());
        auto* ref = reg ? state<ItemReferenceObject>(reg->reference) : nullptr;
        if (!ref) return;
        if (in_.ConsumeBool())
            ref->kind = in_.ConsumeIntegralInRange<Int32>(-1, 10);
        else
            ref->name = anyName();
    }

    void runMethod() {
        // Sets the host's abort behaviour before the run: a count from 0 to 3 for
        // setAbortAfterSend and up to three method names, each from anyName.
        host_.setAbortAfterSend(in_.ConsumeIntegralInRange<int>(0, 3));
        std::vector<std::string> abortMethods;
        for (int n = in_.ConsumeIntegralInRange<int>(0, 3); n > 0; --n) abortMethods.push_back(anyName());
        host_.setAbortMethods(std::move(abortMethods));
        std::string name = anyName();
        attempt([&] {
            // Either the host's runMethod, or the component's ExecuteMethodBody called here
            // directly with an item of any kind and an arbitrary InAbort value.
            if (in_.ConsumeBool()) {
                host_.runMethod(name);
            } else {
                // The body with a caller's own InAbort and an object of any kind.
                Text text = name;
                Ptr<IUnknown> obj = host_.item(itemName());
                HostBool inAbort{in_.ConsumeIntegral<Int16>()};
                host_.model()->ExecuteMethodBody(host_.kernel(), host_.componentModel(), text, obj, inAbort);
            }
        });
    }

    // Borrowed from LLVMFuzzerTestOneInput, whose provider outlives the Driver.
    FuzzedDataProvider& in_;
    // A fresh Host for each input; only the component is shared between inputs.
    Host host_;
    std::vector<std::string> names_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once per process and loaded into each input's new Host by the Driver's constructor.
    static const Ptr<IDDDataModel> component = make<IDDDataModel, shell::DDDataModel>();
    FuzzedDataProvider in(data, size);
    Driver driver(component, in);
    // At most 64 steps, and none once the input's bytes are used up, so a short input ends after
    // only a few steps.
    for (int steps = 0; steps < 64 && in.remaining_bytes() > 0; ++steps) driver.step();
    return 0;
}
