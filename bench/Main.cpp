// The benchmarks, and two drivers that do nothing but full loads, for instruction counts
// (valgrind --tool=callgrind --toggle-collect=bench::measuredLoad*) and for allocation counts:
//   benchmarks --perf-load cold          one full load, the first of the process
//   benchmarks --perf-load warm N        one full load to warm up, then N measured ones
//   benchmarks --perf-allocations cold   the allocations of the first full load, by call site
//   benchmarks --perf-allocations N      one full load to warm up, then the allocations of N
//                                        full loads by call site: count, library, offset, and
//                                        the standard template that allocated for the site
//   benchmarks --perf-dispatch N         under callgrind: the instructions of N name lookups of the
//                                        first, the last and an unknown name of each kind, one
//                                        callgrind dump per case (see scripts/perf-dispatch.py)
// Any other arguments go to Google Benchmark.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "arrays/Arrays.h"
#include "base/Dispatch.h"
#include "bench/Allocations.h"
#include "bench/Load.h"
#include "collections/Collections.h"
#include "commands/Commands.h"
#include "menus/Menus.h"
#include "methods/Methods.h"
#include "relations/RefreshRelations.h"
#include "relations/UnitRelations.h"
#include "variables/Variables.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QBX_HAVE_CALLGRIND 1
#endif

namespace bench {

// Kept out of line: the instruction-count driver collects exactly the calls of this function.
[[gnu::noinline]] LoadCounts measuredLoad() {
    LoadCounts counts = fullLoad();
    benchmark::DoNotOptimize(counts);
    return counts;
}

namespace {

int usage() {
    std::fprintf(stderr, "usage: benchmarks --perf-load cold | --perf-load warm N | --perf-allocations cold | --perf-allocations N"
                 " | --perf-dispatch N\n");
    return 2;
}

int count(const char* text) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return (*end == '\0' && n > 0 && n < 100000) ? static_cast<int>(n) : 0;
}

void print(const LoadCounts& c, int loads) {
    std::printf("loads %d items %zu host_calls %zu\n", loads, c.items, c.hostCalls);
}

int perfLoad(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[2], "cold") == 0) {
        print(measuredLoad(), 1);
        return 0;
    }
    const int n = argc == 4 && std::strcmp(argv[2], "warm") == 0 ? count(argv[3]) : 0;
    if (n == 0) return usage();
    fullLoad();
    LoadCounts c;
    for (int i = 0; i < n; ++i) c = measuredLoad();
    print(c, n);
    return 0;
}

int perfAllocations(int argc, char** argv) {
    const bool cold = argc == 3 && std::strcmp(argv[2], "cold") == 0;
    const int n = cold ? 1 : argc == 3 ? count(argv[2]) : 0;
    if (n == 0) return usage();
    if (!cold) fullLoad();
    allocations::start();
    LoadCounts c;
    for (int i = 0; i < n; ++i) c = fullLoad();
    const auto sites = allocations::stop();
    print(c, n);
    for (const auto& [site, times] : sites)
        std::printf("%zu\t%s\t0x%zx\t%s\n", times, site.file.c_str(), site.offset, site.via.c_str());
    return 0;
}

#ifdef QBX_HAVE_CALLGRIND
// N lookups of `name` in `rows`, counted alone in a callgrind dump labelled `label`.
template <class Row>
void countLookups(const base::Catalogue<Row>& rows, const std::string& name, int n, const std::string& label) {
    rows.find(name);  // the index is built outside the count
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < n; ++i) {
        std::string_view v = name;
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(rows.find(v));
    }
    CALLGRIND_DUMP_STATS_AT(label.c_str());
}

template <class Row>
void countKind(const char* kind, const base::Catalogue<Row>& rows, int n) {
    const std::string first(rows.rows().front().name), last(rows.rows().back().name);
    std::string unknown = last;
    unknown.back() = unknown.back() == '#' ? '%' : '#';
    countLookups(rows, first, n, std::string("lookup ") + kind + " first " + first);
    countLookups(rows, last, n, std::string("lookup ") + kind + " last " + last);
    countLookups(rows, unknown, n, std::string("lookup ") + kind + " unknown " + unknown);
}

// The whole validity operation of the first and the last variable (neither has a validity rule,
// so the operation is dispatch and one read of the object's validity).
void countValidity(memory::Host& host, const std::string& name, const char* position, int n) {
    Ptr<VariableDefinition> obj = host.item(name).as<VariableDefinition>();
    Text copy = name;
    host.model()->ComputeVarValidity(host.kernel(), host.componentModel(), copy, obj);
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < n; ++i) host.model()->ComputeVarValidity(host.kernel(), host.componentModel(), copy, obj);
    const std::string label = std::string("validity variable ") + position + " " + name;
    CALLGRIND_DUMP_STATS_AT(label.c_str());
}
#endif

int perfDispatch(int argc, char** argv) {
    const int n = argc == 3 ? count(argv[2]) : 0;
    if (n == 0) return usage();
#ifdef QBX_HAVE_CALLGRIND
    countKind("variable", variables::variableCatalogue(), n);
    countKind("command", commands::commandCatalogue(), n);
    countKind("menu", menus::menuCatalogue(), n);
    countKind("method", methods::methodCatalogue(), n);
    countKind("refresh", relations::refreshRelationCatalogue(), n);
    countKind("unit", relations::unitRelationCatalogue(), n);
    countKind("array", arrays::arrayCatalogue(), n);
    countKind("collection", collections::collectionCatalogue(), n);
    memory::Host host;
    loadInto(host);
    const auto& rows = variables::variableCatalogue();
    countValidity(host, std::string(rows.rows().front().name), "first", n);
    countValidity(host, std::string(rows.rows().back().name), "last", n);
    return 0;
#else
    std::fprintf(stderr, "benchmarks: built without valgrind/callgrind.h\n");
    return 1;
#endif
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--perf-load") == 0) return bench::perfLoad(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--perf-allocations") == 0) return bench::perfAllocations(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--perf-dispatch") == 0) return bench::perfDispatch(argc, argv);
    bench::registerComponentBenchmarks();
    bench::registerProcessBenchmarks();
    bench::registerServeBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
