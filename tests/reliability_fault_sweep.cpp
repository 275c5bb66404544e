// Fault injection over every data-model operation: for each operation and each item it can name,
// the host calls of a clean run are counted, then the operation is run once per host call with
// that call failing. Every faulted run must hand exactly the injected error to the host, stop at
// the failing call, keep what was registered or written before it, hold on to no object, and
// leave the host able to run the operation again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <iostream>
#include <string>
#include <vector>

#include "expected_items.h"
#include "hostlib/MemoryHost.h"
#include "shell/ComponentClasses.h"

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using platform::Error;

// Not a code any host or component part produces on its own.
constexpr platform::HResult kInjected = static_cast<platform::HResult>(0x8004FA17u);

// Readable form of a recorded call: the member, its texts and numbers (objects only by type).
std::string shown(const Call& c) {
    std::string s = c.member;
    for (const Variant& a : c.args) {
        s += a.type() == platform::VarType::Bstr ? " " + a.text()
             : a.isNumeric()                     ? " " + std::to_string(a.number())
                                                 : std::string(" <") + Variant::typeName(a.type()) + ">";
    }
    return s;
}
std::vector<std::string> shown(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    out.reserve(calls.size());
    for (const Call& c : calls) out.push_back(shown(c));
    return out;
}

// Equal member and equal arguments, objects compared only as set or Nothing (each run makes its own).
bool sameCall(const Call& a, const Call& b) {
    if (a.member != b.member || a.args.size() != b.args.size()) return false;
    for (std::size_t i = 0; i < a.args.size(); ++i) {
        const Variant &x = a.args[i], &y = b.args[i];
        if (x.type() != y.type()) return false;
        if (x.type() == platform::VarType::Unknown ? !x.object() != !y.object() : !(x == y)) return false;
    }
    return true;
}
// The recorded calls are the first `n` calls of `clean`.
bool isPrefix(const std::vector<Call>& calls, const std::vector<Call>& clean, std::size_t n) {
    if (calls.size() != n || n > clean.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!sameCall(calls[i], clean[i])) return false;
    return true;
}

std::vector<std::string> prefix(const std::vector<std::string>& calls, std::size_t n) {
    return {calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::string nameOf(const Ptr<ItemView>& view) {
    return state<ItemReferenceObject>(dynamic_cast<Registered*>(view.get())->reference)->name;
}
Int32 kindOf(const Ptr<ItemView>& view) {
    return state<ItemReferenceObject>(dynamic_cast<Registered*>(view.get())->reference)->kind;
}

// References held on an object besides the caller's.
std::uint32_t refsOf(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

// The totals, and the first few mismatches in full.
struct Tally {
    long operations = 0, faultPoints = 0, asRequired = 0;
    long abortLookups = 0;  // fault points in the lookup of an abort method
    int reported = 0;
    bool check(bool ok, const std::string& where, const std::string& what) {
        if (!ok && reported++ < 20) ADD_FAILURE() << where << ": " << what;
        return ok;
    }
};

// Runs `op`, expecting exactly the injected failure.
bool failsAsInjected(const std::function<void()>& op, std::string& what) {
    try {
        op();
        what = "no failure reached the caller";
        return false;
    } catch (const Error& e) {
        if (e.code() == kInjected) return true;
        what = "failed with " + platform::hresultText(e.code()) + " (" + e.what() + ")";
    } catch (const std::exception& e) {
        what = std::string("failed with a foreign exception: ") + e.what();
    }
    return false;
}

Ptr<IDDDataModel> component() { return make<IDDDataModel, shell::DDDataModel>(); }

// ---------------------------------------------------------------- Init operations

using InitMember = void (IDDDataModel::*)(IDDDataModel::CM, IDDDataModel::RL, IDDDataModel::RL);
struct InitOp {
    const char* name;
    InitMember member;
    ItemKind kind;  // the kind it registers (edit displays: none exist)
};
constexpr InitOp kInits[] = {
    {"InitVariables", &IDDDataModel::InitVariables, KindVariable},
    {"InitCommands", &IDDDataModel::InitCommands, KindCommand},
    {"InitMenus", &IDDDataModel::InitMenus, KindMenu},
    {"InitEditDisplays", &IDDDataModel::InitEditDisplays, KindEditDisplay},
    {"InitMethods", &IDDDataModel::InitMethods, KindMethod},
    {"InitRelations", &IDDDataModel::InitRelations, KindUnitRelation},
    {"InitArrays", &IDDDataModel::InitArrays, KindArray},
    {"InitCollections", &IDDDataModel::InitCollections, KindCollection},
};

void runInit(Host& h, const InitOp& op) {
    ((*h.model()).*op.member)(h.componentModel(), h.commandList(), h.relationList());
}

std::vector<std::string> registeredNames(const Host& h) {
    std::vector<std::string> out;
    for (const auto& v : h.registered()) out.push_back(nameOf(v));
    return out;
}
std::vector<std::string> listNames(const Ptr<ReferenceList>& list) {
    std::vector<std::string> out;
    for (const auto& r : state<ReferenceListObject>(list)->items) out.push_back(state<ItemReferenceObject>(r)->name);
    return out;
}

void sweepInit(const InitOp& op, Tally& t) {
    std::vector<Call> cleanCalls;
    std::vector<std::string> clean, cleanRegistered, cleanCommands, cleanRelations;
    {
        Host h;
        h.load(component());
        runInit(h, op);
        cleanCalls = h.calls();
        clean = shown(cleanCalls);
        cleanRegistered = registeredNames(h);
        cleanCommands = listNames(h.commandList());
        cleanRelations = listNames(h.relationList());
    }
    ++t.operations;
    for (std::size_t k = 1; k <= clean.size(); ++k) {
        ++t.faultPoints;
        const std::string where = std::string(op.name) + ", failing call " + std::to_string(k) + " " + clean[k - 1];
        Host h;
        h.load(component());
        h.failCall(k, kInjected);
        std::string what;
        bool ok = t.check(failsAsInjected([&] { runInit(h, op); }, what), where, what);
        const std::vector<std::string> done = prefix(clean, k - 1);
        ok &= t.check(isPrefix(h.calls(), cleanCalls, k), where, "the calls are not the clean run's up to the fault");
        // Registrations and list entries made before the fault stay, in order; nothing after it.
        auto completed = [&](const char* member) {
            return static_cast<std::size_t>(
                std::count_if(done.begin(), done.end(), [&](const std::string& c) { return c.starts_with(member); }));
        };
        const std::size_t adds = completed("ItemDictionary.Add"), listed = completed("ReferenceList.Add");
        ok &= t.check(registeredNames(h) == prefix(cleanRegistered, adds), where, "registrations before the fault lost");
        std::vector<std::string> lists = listNames(h.commandList()), relations = listNames(h.relationList());
        lists.insert(lists.end(), relations.begin(), relations.end());
        std::vector<std::string> cleanLists = cleanCommands;
        cleanLists.insert(cleanLists.end(), cleanRelations.begin(), cleanRelations.end());
        ok &= t.check(lists == prefix(cleanLists, listed), where, "list entries before the fault lost");
        // The host goes on: the other registrations succeed and a registered item of the kind computes.
        try {
            h.clearCalls();
            h.record(false);
            for (const InitOp& other : kInits)
                if (&other != &op) runInit(h, other);
            for (const auto& view : h.registered())
                if (kindOf(view) == op.kind || (op.kind == KindUnitRelation && kindOf(view) == KindRefreshRelation)) {
                    h.compute(nameOf(view));
                    break;
                }
        } catch (const std::exception& e) {
            ok &= t.check(false, where, std::string("the host is not usable afterwards: ") + e.what());
        }
        t.asRequired += ok;
    }
}

// ---------------------------------------------------------------- Compute operations

// A top-level attribute of a definition object and the setter that writes it: after a faulted
// run the attribute holds the argument of the last completed setter call, or what it held before.
struct Watch {
    const char* setter;
    std::function<Variant(IUnknown*)> read;
};

const Variant kUnset(std::string("\x01unset"));

template <class O>
O* as(IUnknown* p) {
    return dynamic_cast<O*>(p);
}
template <class T>
Variant opt(const std::optional<T>& v) {
    return v ? Variant(*v) : kUnset;
}
template <class I>
Variant obj(const Ptr<I>& p) {
    return Variant(Ptr<IUnknown>(static_cast<IUnknown*>(p.get())));
}
Variant refName(const OptionalRef& r) {
    if (!r) return kUnset;
    return recordedRef(*r);
}

struct ComputeOp {
    const char* name;
    Int32 kind;
    // A blank definition object of the operation's type, made without host calls.
    std::function<Ptr<IUnknown>(Host&)> fresh;
    std::function<void(Host&, const std::string&, const Ptr<IUnknown>&)> run;
    std::vector<Watch> watched;
    std::function<void(IUnknown*)> prepare = nullptr;  // sets the object up before a run
};

template <class D, class O>
std::function<Ptr<IUnknown>(Host&)> blank() {
    return [](Host& h) { return Ptr<IUnknown>(static_cast<D*>(new O(h.state().shared_from_this()))); };
}

template <class D, class R>
std::function<void(Host&, const std::string&, const Ptr<IUnknown>&)> calling(
    R (IDDDataModel::*member)(IDDDataModel::K, IDDDataModel::CM, Text&, Ptr<D>&)) {
    return [member](Host& h, const std::string& name, const Ptr<IUnknown>& o) {
        Text n = name;
        Ptr<D> d = o.as<D>();
        ((*h.model()).*member)(h.kernel(), h.componentModel(), n, d);
    };
}

std::vector<ComputeOp> computeOps() {
    using V = VariableDefinitionObject;
    const std::vector<Watch> variable = {
        {"VariableDefinition.Label", [](IUnknown* p) { return opt(as<V>(p)->label); }},
        {"VariableDefinition.Help", [](IUnknown* p) { return opt(as<V>(p)->help); }},
        {"VariableDefinition.ConstantUnit", [](IUnknown* p) { return opt(as<V>(p)->constantUnit); }},
        {"VariableDefinition.Type", [](IUnknown* p) { return obj(as<V>(p)->type); }},
        {"VariableDefinition.SetActions",
         [](IUnknown* p) { return as<V>(p)->actions ? obj(as<V>(p)->actions->list) : kUnset; }},
        {"VariableDefinition.Valid", [](IUnknown* p) { return Variant(as<V>(p)->valid); }},
    };
    using C = CommandDefinitionObject;
    using M = MenuDefinitionObject;
    using Me = MethodDefinitionObject;
    using A = ArrayDefinitionObject;
    using Co = CollectionDefinitionObject;
    using Rr = RefreshRelationDefinitionObject;
    using U = UnitRelationDefinitionObject;
    const std::vector<Watch> method = {
        {"MethodDefinition.Label", [](IUnknown* p) { return opt(as<Me>(p)->label); }},
        {"MethodDefinition.Help", [](IUnknown* p) { return opt(as<Me>(p)->help); }},
    };
    return std::vector<ComputeOp>{
        ComputeOp{"ComputeVarAttrs", KindVariable, blank<VariableDefinition, V>(), calling(&IDDDataModel::ComputeVarAttrs),
         variable},
        {"ComputeVarType", KindVariable, blank<VariableDefinition, V>(), calling(&IDDDataModel::ComputeVarType),
         variable},
        // The object starts invalid, so that the True of the validity builder's first step shows.
        {"ComputeVarValidity", KindVariable, blank<VariableDefinition, V>(),
         calling(&IDDDataModel::ComputeVarValidity), variable, [](IUnknown* p) { as<V>(p)->valid = platform::False; }},
        {"ComputeCmdAttrs",
         KindCommand,
         blank<CommandDefinition, C>(),
         calling(&IDDDataModel::ComputeCmdAttrs),
         {
             {"CommandDefinition.Number", [](IUnknown* p) { return opt(as<C>(p)->number); }},
             {"CommandDefinition.Operation", [](IUnknown* p) { return opt(as<C>(p)->operation); }},
             {"CommandDefinition.ResponseCodes", [](IUnknown* p) { return obj(as<C>(p)->responseCodes); }},
         }},
        {"ComputeMenuAttrs",
         KindMenu,
         blank<MenuDefinition, M>(),
         calling(&IDDDataModel::ComputeMenuAttrs),
         {
             {"MenuDefinition.Label", [](IUnknown* p) { return opt(as<M>(p)->label); }},
             {"MenuDefinition.Items", [](IUnknown* p) { return obj(as<M>(p)->items); }},
         }},
        {"ComputeMethodAttrs", KindMethod, blank<MethodDefinition, Me>(), calling(&IDDDataModel::ComputeMethodAttrs),
         method},
        {"ComputeMethodValidity", KindMethod, blank<MethodDefinition, Me>(),
         calling(&IDDDataModel::ComputeMethodValidity), method},
        {"ComputeRefreshSpecifier",
         KindRefreshRelation,
         blank<RefreshRelationDefinition, Rr>(),
         calling(&IDDDataModel::ComputeRefreshSpecifier),
         {
             {"RefreshRelationDefinition.LeftItems", [](IUnknown* p) { return obj(as<Rr>(p)->left); }},
             {"RefreshRelationDefinition.RightItems", [](IUnknown* p) { return obj(as<Rr>(p)->right); }},
         }},
        {"ComputeUnitSpecifier",
         KindUnitRelation,
         blank<UnitRelationDefinition, U>(),
         calling(&IDDDataModel::ComputeUnitSpecifier),
         {
             {"UnitRelationDefinition.UnitVariable", [](IUnknown* p) { return refName(as<U>(p)->unitVariable); }},
             {"UnitRelationDefinition.Dependents", [](IUnknown* p) { return obj(as<U>(p)->dependents); }},
         }},
        {"ComputeArrayAttrs",
         KindArray,
         blank<ArrayDefinition, A>(),
         calling(&IDDDataModel::ComputeArrayAttrs),
         {
             {"ArrayDefinition.Label", [](IUnknown* p) { return opt(as<A>(p)->label); }},
             {"ArrayDefinition.Elements", [](IUnknown* p) { return obj(as<A>(p)->elements); }},
         }},
        {"ComputeCollectionAttrs",
         KindCollection,
         blank<CollectionDefinition, Co>(),
         calling(&IDDDataModel::ComputeCollectionAttrs),
         {
             {"CollectionDefinition.Label", [](IUnknown* p) { return opt(as<Co>(p)->label); }},
             {"CollectionDefinition.Members", [](IUnknown* p) { return obj(as<Co>(p)->members); }},
         }},
    };
}

// The watched attributes after a run that completed the calls `done`, starting from `before`.
std::vector<Variant> expectedAttributes(const ComputeOp& op, const std::vector<Call>& done,
                                        std::vector<Variant> before) {
    for (const Call& c : done)
        for (std::size_t i = 0; i < op.watched.size(); ++i)
            if (c.member == op.watched[i].setter && !c.args.empty()) before[i] = c.args[0];
    return before;
}
std::vector<Variant> attributes(const ComputeOp& op, IUnknown* o) {
    std::vector<Variant> out;
    for (const Watch& w : op.watched) out.push_back(w.read(o));
    return out;
}
// The same, comparable between two objects: values as written, objects only as set or Nothing.
std::vector<std::string> shownAttributes(const ComputeOp& op, IUnknown* o) {
    std::vector<std::string> out;
    for (const Variant& v : attributes(op, o)) {
        if (v.type() == platform::VarType::Unknown)
            out.push_back(v.object() ? "<object>" : "<Nothing>");
        else
            out.push_back(shown(Call{"", {v}}));
    }
    return out;
}

void sweepCompute(Host& h, const ComputeOp& op, const std::string& item, Tally& t) {
    auto start = [&] {
        Ptr<IUnknown> o = op.fresh(h);
        if (op.prepare) op.prepare(o.get());
        h.clearCalls();
        return o;
    };
    std::vector<Call> cleanCalls;
    std::vector<std::string> clean, cleanAttributes;
    {
        Ptr<IUnknown> o = start();
        op.run(h, item, o);
        cleanCalls = h.calls();
        clean = shown(cleanCalls);
        cleanAttributes = shownAttributes(op, o.get());
    }
    ++t.operations;
    for (std::size_t k = 1; k <= clean.size(); ++k) {
        ++t.faultPoints;
        const std::string where =
            std::string(op.name) + "(" + item + "), failing call " + std::to_string(k) + " " + clean[k - 1];
        Ptr<IUnknown> o = start();
        const std::vector<Variant> before = attributes(op, o.get());
        h.failCall(k, kInjected);
        std::string what;
        bool ok = t.check(failsAsInjected([&] { op.run(h, item, o); }, what), where, what);
        ok &= t.check(isPrefix(h.calls(), cleanCalls, k), where, "the calls are not the clean run's up to the fault");
        // What the builder wrote before the fault stays on the object.
        const std::vector<Call> done(h.calls().begin(), h.calls().begin() + static_cast<std::ptrdiff_t>(k - 1));
        ok &= t.check(attributes(op, o.get()) == expectedAttributes(op, done, before), where,
                      "the object does not hold what was written before the fault");
        h.clearCalls();
        ok &= t.check(refsOf(o.get()) == 1, where, "the component kept a reference to the object");
        // The host goes on: the same operation succeeds and builds the same object.
        Ptr<IUnknown> again = start();
        try {
            const std::size_t count = h.callCount();
            h.record(false);
            op.run(h, item, again);
            ok &= t.check(h.callCount() - count == clean.size() && shownAttributes(op, again.get()) == cleanAttributes,
                          where, "the run after the fault differs from the clean run");
        } catch (const std::exception& e) {
            ok &= t.check(false, where, std::string("the run after the fault failed: ") + e.what());
        }
        h.record(true);
        t.asRequired += ok;
    }
}

// ---------------------------------------------------------------- method runs

void sweepMethod(Host& h, const std::string& method, bool abortMode, Tally& t) {
    if (abortMode) {
        h.setAbortAfterSend(1);
        h.setAbortMethods({"post_edit_V7H0", "post_edit_V2H2", "__QBX__ResetCCFMethod"});
    } else {
        h.setAbortAfterSend(0);
        h.setAbortMethods({});
    }
    h.clearCalls();
    const std::size_t sendsBefore = h.sends().size();
    h.runMethod(method);
    const std::vector<Call> cleanCalls = h.calls();
    const std::vector<std::string> clean = shown(cleanCalls);
    const std::size_t cleanSends = h.sends().size() - sendsBefore;
    ++t.operations;
    for (std::size_t k = 1; k <= clean.size(); ++k) {
        ++t.faultPoints;
        const std::string where = std::string(abortMode ? "aborted " : "") + "ExecuteMethodBody(" + method +
                                  "), failing call " + std::to_string(k) + " " + clean[k - 1];
        const std::size_t sendsAtStart = h.sends().size();
        h.clearCalls();
        h.failCall(k, kInjected);
        std::string what;
        bool ok = t.check(failsAsInjected([&] { h.runMethod(method); }, what), where, what);
        ok &= t.check(isPrefix(h.calls(), cleanCalls, k), where, "the calls are not the clean run's up to the fault");
        ok &= t.check(h.state().liveExecutions == 0, where, "an execution object outlived the run");
        // The run ended at the fault: an abort-method lookup that fails ends the aborted run too.
        const auto sent = static_cast<std::size_t>(std::count_if(
            h.calls().begin(), h.calls().end(), [](const Call& c) { return c.member == "MethodExecution.SendCommand"; }));
        ok &= t.check(h.sends().size() - sendsAtStart == sent - (clean[k - 1].starts_with("MethodExecution.SendCommand")),
                      where, "commands were sent after the fault");
        if (abortMode && (clean[k - 1].starts_with("ItemDictionary.Item") || clean[k - 1] == "ItemView.AsMethod"))
            ++t.abortLookups;
        h.clearCalls();
        try {
            const std::size_t s = h.sends().size(), count = h.callCount();
            h.record(false);
            h.runMethod(method);
            ok &= t.check(h.callCount() - count == clean.size() && h.sends().size() - s == cleanSends, where,
                          "the run after the fault differs from the clean run");
        } catch (const std::exception& e) {
            ok &= t.check(false, where, std::string("the run after the fault failed: ") + e.what());
        }
        h.record(true);
        t.asRequired += ok;
    }
}

// A host with every item registered and computed once, so that no lookup computes an item
// during a counted run.
std::unique_ptr<Host> preparedHost() {
    auto h = std::make_unique<Host>();
    h->load(component());
    h->initAll();
    for (const auto& view : h->itemsInHostOrder()) h->compute(nameOf(view));
    h->setResponse(145, 16);  // non-zero response codes are reported: their calls are swept too
    h->clearCalls();
    return h;
}

// One operation on one item, with its cost in host calls (a sweep of N calls makes about 1.5 N^2).
struct Job {
    std::size_t cost;
    std::function<void(Host&, Tally&)> sweep;
};

// The jobs on a few threads, the costliest first, each thread with a prepared host of its own (the
// component holds no state, so hosts on several threads do not meet). Returns the summed tallies.
Tally runJobs(std::vector<Job> jobs) {
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.cost > b.cost; });
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<Tally> tallies(workers);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            std::unique_ptr<Host> h = preparedHost();
            for (std::size_t i; (i = next++) < jobs.size();) {
                h->makeCurrent();  // Init sweeps make hosts of their own on this thread
                jobs[i].sweep(*h, tallies[w]);
            }
        });
    for (auto& t : threads) t.join();
    Tally total;
    for (const Tally& t : tallies) {
        total.operations += t.operations;
        total.faultPoints += t.faultPoints;
        total.asRequired += t.asRequired;
        total.abortLookups += t.abortLookups;
    }
    return total;
}

TEST(FaultSweep, EveryHostCallFailureReachesTheHostAtItsPointAndLeavesTheHostUsable) {
    std::unique_ptr<Host> h = preparedHost();
    // The clean runs give each job's cost.
    auto count = [&](const std::function<void()>& run) {
        const std::size_t before = h->callCount();
        run();
        return h->callCount() - before;
    };
    std::vector<Job> inits, computes, methods;
    for (const InitOp& op : kInits) {
        std::size_t n = 0;
        {
            Host fresh;
            fresh.load(component());
            runInit(fresh, op);
            n = fresh.callCount();
        }
        inits.push_back({n * 1500, [&op](Host&, Tally& t) { sweepInit(op, t); }});
    }
    h->makeCurrent();
    for (const ComputeOp& op : computeOps())
        for (const auto& view : h->itemsInHostOrder())
            if (kindOf(view) == op.kind) {
                const std::string name = nameOf(view);
                const std::size_t n = count([&] { op.run(*h, name, op.fresh(*h)); });
                computes.push_back({n * n, [op, name](Host& host, Tally& t) { sweepCompute(host, op, name, t); }});
            }
    for (bool abortMode : {false, true})
        for (const auto& view : h->itemsInHostOrder())
            if (kindOf(view) == KindMethod) {
                const std::string name = nameOf(view);
                methods.push_back({0, [name, abortMode](Host& host, Tally& t) { sweepMethod(host, name, abortMode, t); }});
            }

    const Tally init = runJobs(inits), compute = runJobs(computes), method = runJobs(methods);
    for (const auto& [label, t] : {std::pair<const char*, const Tally&>{"Init", init}, {"Compute", compute},
                                   {"ExecuteMethodBody", method}}) {
        std::cout << "[ fault sweep ] " << label << ": " << t.operations << " operations, " << t.faultPoints
                  << " fault points, " << t.asRequired << " failures as required\n";
        EXPECT_EQ(t.asRequired, t.faultPoints) << label;
    }
    // Every Init operation, every item of every Compute operation and every method in both modes
    // was swept, abort-method lookups among the fault points.
    EXPECT_EQ(init.operations, 8);
    // Variables have three Compute operations (attributes, type, validity), methods two.
    auto items = [](ItemKind kind) { return expected_items::count(kind); };
    EXPECT_EQ(static_cast<std::size_t>(compute.operations),
              items(KindVariable) * 3 + items(KindCommand) + items(KindMenu) + items(KindMethod) * 2 +
                  items(KindRefreshRelation) + items(KindUnitRelation) + items(KindArray) + items(KindCollection));
    EXPECT_EQ(method.operations, 30);
    EXPECT_GT(method.abortLookups, 0);
    EXPECT_GT(static_cast<std::size_t>(init.faultPoints), expected_items::total());
}

}  // namespace
