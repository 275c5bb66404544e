// In-process benchmarks: a full load, the heaviest item of each kind, name dispatch at the first
// and last registered name and at an unknown one, and method runs against the simulated device.
#include <benchmark/benchmark.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "arrays/Arrays.h"
#include "base/Dispatch.h"
#include "bench/Load.h"
#include "collections/Collections.h"
#include "commands/Commands.h"
#include "menus/Menus.h"
#include "methods/Methods.h"
#include "relations/RefreshRelations.h"
#include "relations/UnitRelations.h"
#include "variables/Variables.h"

namespace bench {

namespace {

void BM_FullLoad(benchmark::State& state) {
    LoadCounts counts;
    for (auto _ : state) {
        counts = fullLoad();
        benchmark::DoNotOptimize(counts);
    }
    state.counters["items"] = static_cast<double>(counts.items);
    state.counters["host_calls"] = static_cast<double>(counts.hostCalls);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * counts.items));
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMicrosecond);

// A host with every item loaded; kept for the whole run so that setup stays out of the timings.
memory::Host& loadedHost() {
    static memory::Host* host = [] {
        auto* h = new memory::Host;
        loadInto(*h);
        return h;
    }();
    host->makeCurrent();
    return *host;
}

// Host calls of one run of `work`.
std::size_t hostCallsOf(memory::Host& host, const std::function<void()>& work) {
    const std::size_t before = host.callCount();
    work();
    return host.callCount() - before;
}

// Recomputing one registered item, as a host does on a refresh.
void computeItem(benchmark::State& state, const std::string& name) {
    memory::Host& host = loadedHost();
    state.counters["host_calls"] = static_cast<double>(hostCallsOf(host, [&] { host.compute(name); }));
    for (auto _ : state) {
        host.compute(name);
        host.state().diagnostics.clear();
    }
}

// A method run with the simulated device answering every command with response code 0.
void runMethod(benchmark::State& state, const std::string& name) {
    memory::Host& host = loadedHost();
    state.counters["host_calls"] = static_cast<double>(hostCallsOf(host, [&] { host.runMethod(name); }));
    for (auto _ : state) {
        host.runMethod(name);
        host.state().sends.clear();
    }
}

// One Compute operation of `kind` with `name` on the definition object of a registered item.
template <class Definition>
void computeByName(benchmark::State& state, Int32 kind, std::string name) {
    memory::Host& host = loadedHost();
    Ptr<Definition> obj = host.item(namesOfKind(host, kind).front()).template as<Definition>();
    const Ptr<IDDDataModel>& model = host.model();
    for (auto _ : state) {
        Text n = name;
        if constexpr (std::is_same_v<Definition, VariableDefinition>) {
            benchmark::DoNotOptimize(model->ComputeVarAttrs(host.kernel(), host.componentModel(), n, obj));
        } else if constexpr (std::is_same_v<Definition, CommandDefinition>) {
            benchmark::DoNotOptimize(model->ComputeCmdAttrs(host.kernel(), host.componentModel(), n, obj));
        } else if constexpr (std::is_same_v<Definition, MenuDefinition>) {
            benchmark::DoNotOptimize(model->ComputeMenuAttrs(host.kernel(), host.componentModel(), n, obj));
        } else if constexpr (std::is_same_v<Definition, MethodDefinition>) {
            benchmark::DoNotOptimize(model->ComputeMethodAttrs(host.kernel(), host.componentModel(), n, obj));
        } else if constexpr (std::is_same_v<Definition, RefreshRelationDefinition>) {
            benchmark::DoNotOptimize(model->ComputeRefreshSpecifier(host.kernel(), host.componentModel(), n, obj));
        } else if constexpr (std::is_same_v<Definition, UnitRelationDefinition>) {
            benchmark::DoNotOptimize(model->ComputeUnitSpecifier(host.kernel(), host.componentModel(), n, obj));
        } else if constexpr (std::is_same_v<Definition, ArrayDefinition>) {
            benchmark::DoNotOptimize(model->ComputeArrayAttrs(host.kernel(), host.componentModel(), n, obj));
        } else {
            benchmark::DoNotOptimize(model->ComputeCollectionAttrs(host.kernel(), host.componentModel(), n, obj));
        }
    }
}

// A name of the same length as `name` that no item has: its last character changed.
std::string unknownLike(std::string name) {
    name.back() = name.back() == '#' ? '%' : '#';
    return name;
}

// The name lookup alone, on a kind's catalogue.
template <class Row>
void lookUp(benchmark::State& state, const base::Catalogue<Row>& rows, std::string name) {
    for (auto _ : state) {
        std::string_view n = name;
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(rows.find(n));
    }
}

template <class Row>
void registerLookups(const char* kind, const base::Catalogue<Row>& rows) {
    const std::string first(rows.rows().front().name), last(rows.rows().back().name);
    const std::string prefix = std::string("BM_Lookup/") + kind;
    benchmark::RegisterBenchmark((prefix + "/first:" + first).c_str(), lookUp<Row>, rows, first);
    benchmark::RegisterBenchmark((prefix + "/last:" + last).c_str(), lookUp<Row>, rows, last);
    benchmark::RegisterBenchmark((prefix + "/unknown:" + unknownLike(last)).c_str(), lookUp<Row>, rows,
                                 unknownLike(last));
}

// The validity operation of a variable without a validity rule does nothing but dispatch and read
// the object's validity: the first and the last variable show what the position costs.
void BM_VarValidity(benchmark::State& state, std::string name) {
    memory::Host& host = loadedHost();
    Ptr<VariableDefinition> obj = host.item(name).as<VariableDefinition>();
    const Ptr<IDDDataModel>& model = host.model();
    for (auto _ : state) {
        Text n = name;
        benchmark::DoNotOptimize(model->ComputeVarValidity(host.kernel(), host.componentModel(), n, obj));
    }
}

struct Kind {
    const char* label;
    Int32 code;
};
constexpr Kind kKinds[] = {{"variable", KindVariable},      {"command", KindCommand},
                           {"menu", KindMenu},              {"method", KindMethod},
                           {"refresh", KindRefreshRelation}, {"unit", KindUnitRelation},
                           {"array", KindArray},            {"collection", KindCollection}};

template <class Definition>
void registerUnknown(const char* label, Int32 code, const std::string& lastName) {
    benchmark::RegisterBenchmark((std::string("BM_ComputeUnknown/") + label).c_str(), computeByName<Definition>,
                                 code, unknownLike(lastName));
}

}  // namespace

// The names come from the catalogues and from measuring a loaded host.
void registerComponentBenchmarks() {
    memory::Host host;
    loadInto(host);
    for (const Kind& kind : kKinds) {
        const std::string heaviest = heaviestOfKind(host, kind.code);
        benchmark::RegisterBenchmark((std::string("BM_ComputeHeaviest/") + kind.label + ":" + heaviest).c_str(),
                                     computeItem, heaviest)
            ->Unit(benchmark::kMicrosecond);
        const std::string last = namesOfKind(host, kind.code).back();
        switch (kind.code) {
            case KindVariable: registerUnknown<VariableDefinition>(kind.label, kind.code, last); break;
            case KindCommand: registerUnknown<CommandDefinition>(kind.label, kind.code, last); break;
            case KindMenu: registerUnknown<MenuDefinition>(kind.label, kind.code, last); break;
            case KindMethod: registerUnknown<MethodDefinition>(kind.label, kind.code, last); break;
            case KindRefreshRelation: registerUnknown<RefreshRelationDefinition>(kind.label, kind.code, last); break;
            case KindUnitRelation: registerUnknown<UnitRelationDefinition>(kind.label, kind.code, last); break;
            case KindArray: registerUnknown<ArrayDefinition>(kind.label, kind.code, last); break;
            default: registerUnknown<CollectionDefinition>(kind.label, kind.code, last); break;
        }
    }
    registerLookups("variable", variables::variableCatalogue());
    registerLookups("command", commands::commandCatalogue());
    registerLookups("menu", menus::menuCatalogue());
    registerLookups("method", methods::methodCatalogue());
    registerLookups("refresh", relations::refreshRelationCatalogue());
    registerLookups("unit", relations::unitRelationCatalogue());
    registerLookups("array", arrays::arrayCatalogue());
    registerLookups("collection", collections::collectionCatalogue());

    const auto& variables = variables::variableCatalogue();
    const std::string first(variables.rows().front().name), last(variables.rows().back().name);
    benchmark::RegisterBenchmark(("BM_VarValidity/first:" + first).c_str(), BM_VarValidity, first);
    benchmark::RegisterBenchmark(("BM_VarValidity/last:" + last).c_str(), BM_VarValidity, last);

    // The method of the typical road (post-edit of z_distance), and the run that makes the most host calls.
    std::string heaviestRun;
    std::size_t most = 0;
    for (const std::string& method : namesOfKind(host, KindMethod)) {
        const std::size_t calls = hostCallsOf(host, [&] { host.runMethod(method); });
        if (calls > most) most = calls, heaviestRun = method;
    }
    for (const std::string& method : {std::string("post_edit_V7H1"), heaviestRun})
        benchmark::RegisterBenchmark(("BM_MethodRun/" + method).c_str(), runMethod, method)
            ->Unit(benchmark::kMicrosecond);
}

}  // namespace bench
