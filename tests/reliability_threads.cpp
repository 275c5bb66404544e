// Several hosts on several threads use one loaded component at once: each computes every item
// and runs every method, and each gets exactly what a host alone on one thread gets.
#include <gtest/gtest.h>

#include <barrier>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "hostlib/ItemExport.h"
#include "shell/ComponentClasses.h"

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

// What one host ends with: the JSON of its items, every host call and every command sent.
struct Outcome {
    std::string items;
    std::vector<std::string> calls, sends, diagnostics;
    // The defaulted equality compares items, calls, sends and diagnostics member by member, so two
    // outcomes are equal only when all four match exactly.
    bool operator==(const Outcome&) const = default;
};

// Turns a call argument into comparable text: strings as they are, an object reference as a marker
// for present or absent, an empty value as a marker, and any other type through its number.
std::string shown(const Variant& v) {
    switch (v.type()) {
        case platform::VarType::Bstr: return v.text();
        case platform::VarType::Unknown: return v.object() ? "<object>" : "<Nothing>";
        case platform::VarType::Empty: return "<empty>";
        default: return std::to_string(v.number());
    }
}

// The values the rules and index references read differ per configuration, so that a host that
// saw another thread's values would build other items.
struct Configuration {
    Int16 serviceIndex, simulationMode, linearizationMode, format;
    Int32 securityLocking;
};
// Threads pick an entry by (thread + round) % 4. For example, thread 5 in round 2 gets entry 3,
// the last one.
constexpr Configuration kConfigurations[] = {
    {0, 0, 240, 2, 529},
    {1, 3, 241, 4, 0},
    {0, 1, 242, 1, 529},
    {2, 2, 0, 0, 7},
};

// Each call builds its own Host on the shared component, so the only state two calls share is the
// component itself.
Outcome everything(const Ptr<IDDDataModel>& component, const Configuration& c) {
    Host h;
    h.load(component);
    h.initAll();
    h.setValue("service_index", c.serviceIndex);
    h.setValue("simulation_mode", c.simulationMode);
    h.setValue("linearization_mode", c.linearizationMode);
    h.setValue("format", c.format);
    h.setValue("security_locking", c.securityLocking);
    // This response is set the same way for every configuration, so only the values above differ
    // between outcomes.
    h.setResponse(145, 16);
    std::vector<std::string> methods;
    for (const auto& view : h.itemsInHostOrder()) {
        // Method names are kept in host order, so both method passes run them in the same sequence
        // for every host.
        const std::string name = state<ItemReferenceObject>(dynamic_cast<Registered*>(view.get())->reference)->name;
        h.compute(name);
        if (dynamic_cast<MethodDefinitionObject*>(view.get())) methods.push_back(name);
    }
    // The first pass runs every method normally, before any abort settings are in place.
    for (const auto& m : methods) h.runMethod(m);
    // Aborted runs too: the abort methods run inside the aborted one.
    h.setAbortAfterSend(1);
    h.setAbortMethods({"post_edit_V7H0", "__QBX__ResetCCFMethod"});
    for (const auto& m : methods) h.runMethod(m);

    Outcome out;
    json::Writer w;
    w.beginObject();
    writeItems(w, h, {});
    w.endObject();
    out.items = w.str();
    // Each call becomes one line: its member name followed by every argument rendered by shown.
    for (const Call& call : h.calls()) {
        std::string s = call.member;
        for (const Variant& a : call.args) s += " " + shown(a);
        out.calls.push_back(std::move(s));
    }
    for (const Send& s : h.sends()) {
        std::string line = std::to_string(s.command) + ":" + std::to_string(s.response);
        // A request entry without a value is written as <Nothing>, so a missing entry stays
        // distinct from an empty string.
        for (const auto& r : s.request) line += " " + r.value_or("<Nothing>");
        out.sends.push_back(std::move(line));
    }
    out.diagnostics = h.diagnostics();
    return out;
}

TEST(Threads, HostsOnSeveralThreadsGetWhatAHostAloneGets) {
    // All hosts use this one component, both in the single-thread runs and on the threads.
    const Ptr<IDDDataModel> component = make<IDDDataModel, shell::DDDataModel>();
    std::vector<Outcome> alone;
    for (const Configuration& c : kConfigurations) alone.push_back(everything(component, c));
    // If the configurations produced the same items, or nothing was sent, the thread comparisons
    // could not show a host seeing another host's values.
    ASSERT_NE(alone[0].items, alone[1].items) << "the configurations do not change the items";
    ASSERT_FALSE(alone[0].sends.empty());

    constexpr int kThreads = 8, kRounds = 3;
    std::vector<std::vector<Outcome>> seen(kThreads);
    // The barrier holds every thread until all eight have arrived, so the hosts overlap as much as
    // possible.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread only appends to its own seen[t], and seen is never resized, so no vector is
        // written by two threads.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int r = 0; r < kRounds; ++r) seen[t].push_back(everything(component, kConfigurations[(t + r) % 4]));
        });
    }
    for (auto& th : threads) th.join();

    int compared = 0;
    for (int t = 0; t < kThreads; ++t) {
        // A thread that finished fewer than kRounds outcomes stops the test before indexing past
        // the end.
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kRounds));
        for (int r = 0; r < kRounds; ++r) {
            // Uses the same (t + r) % 4 index as the thread, so each outcome is compared with a
            // lone host given the same configuration.
            const Outcome& expected = alone[(t + r) % 4];
            const Outcome& got = seen[t][r];
            EXPECT_EQ(got.items, expected.items) << "thread " << t << " round " << r;
            EXPECT_EQ(got.calls, expected.calls) << "thread " << t << " round " << r;
            EXPECT_EQ(got.sends, expected.sends) << "thread " << t << " round " << r;
            EXPECT_EQ(got.diagnostics, expected.diagnostics) << "thread " << t << " round " << r;
            ++compared;
        }
    }
    // When every thread finishes, compared comes to 8 × 3 = 24.
    std::cout << "[ threads ] " << kThreads << " threads, " << compared << " hosts compared, "
              << alone[0].calls.size() << " host calls and " << alone[0].sends.size() << " sends per host\n";
}

}  // namespace
