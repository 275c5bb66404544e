// Method runs: the three body shapes, response codes, the abort check and the abort protocol.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "methods_support.h"

namespace methods_test {
namespace {

using platform::Error;
using platform::False;
using platform::True;
using testing_support::HostFixture;
using Calls = std::vector<std::string>;

// The calls of a run up to and including its first send, as the frame makes them.
Calls setUp(const std::string& name, bool reset) {
    // The three-byte status buffer exists before the execution is created.
    Calls c = {"DataBuffer.new", "DataBuffer.Size(3)", "ComponentModel.CreateMethodExecution(" + name + ")",
               "MethodExecution.SetCommErrorHandling(0)"};
    // Only the reset method sets no-device handling.
    if (reset) c.push_back("MethodExecution.SetNoDeviceHandling(0)");
    c.push_back("MethodExecution.SetResponseCodeHandling(255, 0)");
    c.push_back("MethodExecution.SetDeviceStatusHandling(255, 0)");
    return c;
}
// A send that is not aborted, with its response-code step for `code`, the abort after a report not firing.
Calls send(int command, int code = 0) {
    // After each send, Aborted is asked and byte 0 of the status buffer is read. A nonzero code
    // adds a second read of byte 0, the report, and another Aborted check: send(145, 16) yields
    // six calls, send(145) three.
    Calls c = {"MethodExecution.SendCommand(" + std::to_string(command) + ")", "MethodExecution.Aborted",
               "DataBuffer.Byte(0)"};
    if (code != 0) {
        c.push_back("DataBuffer.Byte(0)");
        c.push_back("MethodExecution.DisplayResponseStatus(" + std::to_string(command) + ", " + std::to_string(code) +
                    ")");
        c.push_back("MethodExecution.Aborted");
    }
    return c;
}
Calls assign(const std::string& variable, int value) {
    return {"MethodExecution.AssignInteger(" + variable + ", " + std::to_string(value) + ")"};
}
// Takes the left list by value, so chains such as setUp(...) + assign(...) + send(...) build one
// new list without changing their operands.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Whole runs that are not aborted.
Calls singleWrite(const std::string& name, int value, int code145 = 0) {
    // Shape one: set variable_array_index, then send command 145.
    return setUp(name, false) + assign("variable_array_index", value) + send(145, code145);
}
// Shape two: shape one, then set format_table_index to 0 and send command 142.
Calls writeThenReadFormat(const std::string& name, int value, int code145 = 0, int code142 = 0) {
    return singleWrite(name, value, code145) + assign("format_table_index", 0) + send(142, code142);
}
// Shape three: the reset method sends only command 38.
Calls resetFlag(int code38 = 0) { return setUp("__QBX__ResetCCFMethod", true) + send(38, code38); }

// Calls made to find one abort method by the name in its reference, before that method runs.
Calls abortLookup(const std::string& name) {
    return {"ComponentModel.Items", "ItemDictionary.Item(" + name + ")", "ItemView.AsMethod", "ItemReference.Name"};
}

class MethodRuns : public HostFixture {
protected:
    MethodRuns() {
        // Methods computed beforehand, so that Kernel.GetMethod adds no computation to the record.
        for (const auto& view : host.registered())
            if (auto* m = dynamic_cast<MethodDefinitionObject*>(view.get()))
                host.compute(state<ItemReferenceObject>(m->reference)->name);
        // The record starts empty, so the calls of the constructor's computes never appear in a
        // test's expectations.
        host.clearCalls();
    }

    // ExecuteMethodBody as a host calls it, with the caller's own InAbort.
    void run(const std::string& name, HostBool& inAbort, Ptr<ComponentModel> cm = nullptr) {
        Text text = name;
        // The method's registered item is passed as Obj.
        Ptr<IUnknown> obj(host.item(name).get());
        // cm lets a test put a ScriptedModel between the dispatcher and the in-memory host.
        host.model()->ExecuteMethodBody(host.kernel(), cm ? cm : host.componentModel(), text, obj, inAbort);
    }
    Calls calls() const { return shown(host.calls()); }
    // Sends accumulate across clearCalls; only the host's own state resets them.
    std::vector<int> sentCommands() const {
        std::vector<int> out;
        for (const auto& s : host.sends()) out.push_back(s.command);
        return out;
    }
};

// ---------------------------------------------------------------- shapes and values

TEST_F(MethodRuns, EachShapeMakesItsCallsInOrder) {
    // Shape one, shape two and shape three in turn. Together they send 145; then 145 and 142; then
    // 38.
    host.runMethod("post_edit_V7H1");
    EXPECT_EQ(calls(), singleWrite("post_edit_V7H1", 113));
    host.clearCalls();
    host.runMethod("post_edit_V2H3");
    EXPECT_EQ(calls(), writeThenReadFormat("post_edit_V2H3", 35));
    host.clearCalls();
    host.runMethod("__QBX__ResetCCFMethod");
    EXPECT_EQ(calls(), resetFlag());
    EXPECT_EQ(sentCommands(), (std::vector<int>{145, 145, 142, 38}));
}

// Each post-edit method writes its own parameter: command 145 carries the index, the unit and the
// value that the matrix position selects. The V2 methods then read the display format.
TEST_F(MethodRuns, PostEditMethodsWriteTheirParameterAtItsMatrixPosition) {
    struct Case {
        const char* method;
        int index;
        const char* value;
        const char* unit;
        bool readsFormat;
    };
    const Case cases[] = {
        {"post_edit_V7H0", 112, "service_index", "nul_unit_a", false},
        {"post_edit_V7H1", 113, "z_distance", "dist_unit", false},
        {"post_edit_V7H2", 114, "type_of_antenna", "dist_unit", false},
        {"post_edit_V7H3", 115, "module_type", "nul_unit_a", false},
        {"post_edit_V7H4", 116, "record_tvg", "nul_unit_b", false},
        {"post_edit_V7H5", 117, "tank_status", "nul_unit_b", false},
        {"post_edit_V7H6", 118, "minimum_sn", "nul_unit_b", false},
        {"post_edit_V7H7", 119, "mam_configuration", "nul_unit_b", false},
        {"post_edit_V7H8", 120, "uncorrected_distance", "select_distance_unit", false},
        {"post_edit_V7H9", 121, "service_locking", "nul_unit_b", false},
        {"post_edit_V2H1", 33, "xy_table_index_1", "nul_unit_a", true},
        {"post_edit_V2H2", 34, "xy_table_X", "select_distance_unit", true},
        {"post_edit_V2H3", 35, "xy_table_Y", "unit_after_lin", true},
        {"post_edit_V2H5", 37, "vmax", "unit_after_lin", true},
    };
    using Request = std::vector<std::optional<std::string>>;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        memory::Host& h = host;
        // Both indexes are preset to values no method writes, so each overwrite, or its absence,
        // is visible after the run.
        h.setValue("variable_array_index", Variant(Int16(1)));
        h.setValue("format_table_index", Variant(Int16(3)));
        std::size_t before = h.sends().size();
        h.runMethod(c.method);

        // Measured from `before` because sends accumulate over the cases.
        ASSERT_EQ(h.sends().size() - before, c.readsFormat ? 2u : 1u);
        const memory::Send& write = h.sends()[before];
        EXPECT_EQ(write.command, 145);
        // Command 145's request lists, in order, the index variable, the unit variable and the
        // value variable.
        EXPECT_EQ(write.request, (Request{"variable_array_index", std::string(c.unit), std::string(c.value)}));
        EXPECT_EQ(h.value("variable_array_index"), Variant(Int16(c.index)));
        if (c.readsFormat) {
            EXPECT_EQ(h.sends()[before + 1].command, 142);
            EXPECT_EQ(h.sends()[before + 1].request, (Request{"format_table_index"}));
            // Only shape two writes format_table_index. Shape one leaves the preset 3 in place.
            EXPECT_EQ(h.value("format_table_index"), Variant(Int16(0)));
        } else {
            EXPECT_EQ(h.value("format_table_index"), Variant(Int16(3)));
        }
    }
    // No responses are configured here, so every code is 0 and nothing is reported.
    EXPECT_EQ(countOf("MethodExecution.DisplayResponseStatus"), 0);
}

// The typical road: the user edits z_distance, the host runs its post-edit method.
TEST_F(MethodRuns, EditingZDistanceWritesItWithCommand145) {
    host.setValue("z_distance", Variant(4.25));
    // The preset 112 is overwritten with post_edit_V7H1's own index, 113. The edited value itself
    // is only sent, not changed.
    host.setValue("variable_array_index", Variant(Int16(112)));
    host.runMethod("post_edit_V7H1");
    ASSERT_EQ(host.sends().size(), 1u);
    EXPECT_EQ(host.sends()[0].command, 145);
    EXPECT_EQ(host.sends()[0].request,
              (std::vector<std::optional<std::string>>{"variable_array_index", "dist_unit", "z_distance"}));
    EXPECT_EQ(host.value("variable_array_index"), Variant(Int16(113)));
    EXPECT_EQ(host.value("z_distance"), Variant(4.25));
}

// ---------------------------------------------------------------- response codes

TEST_F(MethodRuns, NonZeroResponseCodesAreReportedAndTheRunGoesOn) {
    struct Case {
        const char* method;
        // Maps a command number to the response code the host answers with. Commands not in the
        // map answer 0.
        std::map<Int16, Int32> responses;
        Calls expected;
    };
    const Case cases[] = {
        {"post_edit_V2H2", {{145, 16}}, writeThenReadFormat("post_edit_V2H2", 34, 16, 0)},
        {"post_edit_V2H2", {{142, 5}}, writeThenReadFormat("post_edit_V2H2", 34, 0, 5)},
        {"post_edit_V2H5", {{145, 7}, {142, 2}}, writeThenReadFormat("post_edit_V2H5", 37, 7, 2)},
        {"post_edit_V7H9", {{145, 255}}, singleWrite("post_edit_V7H9", 121, 255)},
        {"post_edit_V7H0", {{142, 5}}, singleWrite("post_edit_V7H0", 112, 0)},
        {"__QBX__ResetCCFMethod", {{38, 16}}, resetFlag(16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Replaced, not merged, on each case.
        host.state().responses = c.responses;
        host.clearCalls();
        host.runMethod(c.method);
        EXPECT_EQ(calls(), c.expected);
    }
}

// ---------------------------------------------------------------- the abort protocol on the in-memory host

TEST_F(MethodRuns, AbortAfterTheFirstSendRunsTheAbortMethodsThenFetchesThemAndEnds) {
    // Aborted answers True after the first send, so post_edit_V2H2 never reaches its 142 read. Its
    // abort methods run in list order, each after its lookup, with code 16 still reported on their
    // own 145. The list is then read again and each method fetched with Kernel.GetMethod, and the
    // run ends with InAbort still False and no execution left alive.
    host.setAbortAfterSend(1);
    host.setAbortMethods({"post_edit_V7H0", "__QBX__ResetCCFMethod"});
    host.setResponse(145, 16);
    HostBool inAbort = False;
    run("post_edit_V2H2", inAbort);

    Calls expected = setUp("post_edit_V2H2", false) + assign("variable_array_index", 34) +
                     Calls{"MethodExecution.SendCommand(145)", "MethodExecution.Aborted",
                           "MethodExecution.AbortMethods"} +
                     abortLookup("post_edit_V7H0") + singleWrite("post_edit_V7H0", 112, 16) +
                     abortLookup("__QBX__ResetCCFMethod") + resetFlag() +
                     Calls{"MethodExecution.AbortMethods", "Kernel.GetMethod(post_edit_V7H0)",
                           "Kernel.GetMethod(__QBX__ResetCCFMethod)"};
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(sentCommands(), (std::vector<int>{145, 145, 38}));
    EXPECT_EQ(inAbort, False);
    EXPECT_EQ(host.state().liveExecutions, 0);
}

TEST_F(MethodRuns, AbortedRunInAbortModeGoesOn) {
    host.setAbortAfterSend(1);
    host.setAbortMethods({"post_edit_V7H0"});
    // With InAbort True the same abort answer is ignored: the run completes as shape two and
    // InAbort is left True.
    HostBool inAbort = True;
    run("post_edit_V2H2", inAbort);
    EXPECT_EQ(calls(), writeThenReadFormat("post_edit_V2H2", 34));
    EXPECT_EQ(inAbort, True);
}

TEST_F(MethodRuns, AbortWithAnEmptyAbortListReadsTheListTwiceAndEnds) {
    // No abort methods are set, so the aborted run only reads the empty list twice before ending.
    host.setAbortAfterSend(1);
    HostBool inAbort = False;
    run("post_edit_V2H1", inAbort);
    EXPECT_EQ(calls(), (setUp("post_edit_V2H1", false) + assign("variable_array_index", 33) +
                        Calls{"MethodExecution.SendCommand(145)", "MethodExecution.Aborted",
                              "MethodExecution.AbortMethods", "MethodExecution.AbortMethods"}));
    EXPECT_EQ(inAbort, False);
}

// A reference the dictionary does not hold ends the aborted run with the lookup's error.
TEST_F(MethodRuns, FailingAbortMethodLookupEndsTheAbortedRun) {
    host.setAbortAfterSend(1);
    host.setAbortMethods({"no_such_method", "post_edit_V7H0"});
    HostBool inAbort = False;
    // The first lookup fails, so post_edit_V7H0 never runs and only the first 145 is sent.
    EXPECT_THROW(run("post_edit_V7H3", inAbort), Error);
    EXPECT_EQ(calls(), (setUp("post_edit_V7H3", false) + assign("variable_array_index", 115) +
                        Calls{"MethodExecution.SendCommand(145)", "MethodExecution.Aborted",
                              "MethodExecution.AbortMethods", "ComponentModel.Items",
                              "ItemDictionary.Item(no_such_method)"}));
    EXPECT_EQ(sentCommands(), std::vector<int>{145});
    EXPECT_EQ(inAbort, False);
}

// Whichever host call fails, the failure reaches the caller and nothing runs after it.
TEST(MethodRunFailures, EveryFailingHostCallEndsTheRunThere) {
    // Each run gets a fresh host set up the same way: an abort after the first send, two abort
    // methods, and code 16 on 145. A clean run therefore covers reports, the abort path and the
    // nested runs.
    auto prepare = [](memory::Host& h) {
        h.load(platform::make<IDDDataModel, shell::DDDataModel>());
        h.initAll();
        for (const char* m : {"post_edit_V2H1", "__QBX__ResetCCFMethod"}) h.compute(m);
        h.setAbortAfterSend(1);
        h.setAbortMethods({"post_edit_V2H1", "__QBX__ResetCCFMethod"});
        h.setResponse(145, 16);
        h.clearCalls();
    };
    Calls clean;
    {
        memory::Host h;
        prepare(h);
        h.runMethod("post_edit_V2H5");
        clean = shown(h.calls());
    }
    // A long enough record shows the clean run went through the abort path and its nested runs.
    ASSERT_GT(clean.size(), 40u);
    // k counts from 1. The record must end with the failing call itself, proving nothing runs
    // after it, and every execution must have been released.
    for (std::size_t k = 1; k <= clean.size(); ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k) + ": " + clean[k - 1]);
        memory::Host h;
        prepare(h);
        h.failCall(k, platform::E_UNEXPECTED);
        try {
            h.runMethod("post_edit_V2H5");
            ADD_FAILURE() << "no failure reached the caller";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), platform::E_UNEXPECTED);
        }
        EXPECT_EQ(shown(h.calls()), Calls(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(k)));
        EXPECT_EQ(h.state().liveExecutions, 0);
    }
}

TEST_F(MethodRuns, UnknownMethodNamesRunNothing) {
    for (const char* name : {"post_edit_V2H4", "post_edit_v7h1", "POST_EDIT_V7H1", "post_edit_V7H1 ", "POST EDIT V7H1",
                             "__qbx__resetccfmethod", "z_distance", ""}) {
        HostBool inAbort = False;
        Text text = name;
        Ptr<IUnknown> obj;
        // Passed a null Obj. Even so, no host call or send is made and the name text stays as
        // given.
        host.model()->ExecuteMethodBody(host.kernel(), host.componentModel(), text, obj, inAbort);
        EXPECT_EQ(text, name);
    }
    EXPECT_TRUE(host.calls().empty());
    EXPECT_TRUE(host.sends().empty());
}

// ---------------------------------------------------------------- a host whose executions answer Aborted as told

// Forwards to the in-memory host's execution object; Aborted is recorded there but answered from
// `answers`, then `thereafter`.
template <class... Extra>
class ScriptedExecution final : public platform::Implements<MethodExecution, Extra...> {
public:
    ScriptedExecution(Ptr<MethodExecution> inner, std::deque<HostBool>& answers, HostBool thereafter)
        : inner_(std::move(inner)), answers_(answers), thereafter_(thereafter) {}
    HostBool Aborted() override {
        // The inner Aborted is still called, only so the record shows the check; its answer is
        // discarded.
        inner_->Aborted();
        if (answers_.empty()) return thereafter_;
        HostBool a = answers_.front();
        answers_.pop_front();
        return a;
    }
    std::vector<Ptr<ItemReference>> AbortMethods() override { return inner_->AbortMethods(); }
    void SetResponseCodeHandling(Byte code, Int32 handling) override { inner_->SetResponseCodeHandling(code, handling); }
    void SetCommErrorHandling(Int32 handling) override { inner_->SetCommErrorHandling(handling); }
    void SetDeviceStatusHandling(Byte mask, Int32 handling) override { inner_->SetDeviceStatusHandling(mask, handling); }
    void SetNoDeviceHandling(Int32 handling) override { inner_->SetNoDeviceHandling(handling); }
    void DisplayResponseStatus(Int16 command, Int32 code) override { inner_->DisplayResponseStatus(command, code); }
    HostBool AssignInteger(const Text& variable, Int16 value) override { return inner_->AssignInteger(variable, value); }
    Int32 SendCommand(Int16 command, Ptr<DataBuffer>& status) override { return inner_->SendCommand(command, status); }

private:
    Ptr<MethodExecution> inner_;
    // A reference to the model's deque. Every execution the model hands out, nested abort runs
    // included, consumes the same scripted answers in order.
    std::deque<HostBool>& answers_;
    HostBool thereafter_;
};

// Just a MethodContext: an execution object without the built-in operations.
class ContextOnly final : public platform::Implements<MethodContext> {};

// The in-memory host's ComponentModel, handing out scripted execution objects and noting the
// Obj and Name variables each run passes.
class ScriptedModel final : public platform::Implements<ComponentModel> {
public:
    // Both gives an object with MethodExecution and MethodContext, ExecutionOnly lacks
    // MethodContext, and ContextOnly lacks MethodExecution.
    enum class Provides { Both, ExecutionOnly, ContextOnly };
    ScriptedModel(Ptr<ComponentModel> inner, HostBool thereafter, Provides provides = Provides::Both)
        : inner_(std::move(inner)), thereafter_(thereafter), provides_(provides) {}

    Ptr<IUnknown> CreateMethodExecution(Ptr<IUnknown>& obj, Text& name) override {
        // Addresses, not copies, are kept, so tests can check that the caller's own Name and Obj
        // objects are the ones passed on.
        objs.push_back(&obj);
        names.push_back(&name);
        // A run that keeps starting runs would never end: stop it.
        if (objs.size() > 20) throw Error(platform::E_FAIL, "runaway abort methods");
        // The inner host's execution is created in every case, which is why CreateMethodExecution
        // appears in the record even for ContextOnly.
        Ptr<MethodExecution> real = inner_->CreateMethodExecution(obj, name).as<MethodExecution>();
        switch (provides_) {
            case Provides::Both:
                // Converted through MethodExecution* so that the IUnknown pointer is taken from
                // one named interface.
                return Ptr<IUnknown>(static_cast<MethodExecution*>(
                    new ScriptedExecution<MethodContext>(real, answers, thereafter_)));
            case Provides::ExecutionOnly:
                return Ptr<IUnknown>(static_cast<MethodExecution*>(new ScriptedExecution<>(real, answers, thereafter_)));
            case Provides::ContextOnly: return Ptr<IUnknown>(static_cast<MethodContext*>(new ContextOnly));
        }
        return nullptr;
    }
    Ptr<ItemDictionary> Items() override { return inner_->Items(); }
    Ptr<DiagnosticLog> Diagnostics() override { return inner_->Diagnostics(); }

    // Public, so a test can script the answers before the run and read the recorded addresses
    // after it.
    std::deque<HostBool> answers;
    std::vector<Ptr<IUnknown>*> objs;
    std::vector<Text*> names;

private:
    Ptr<ComponentModel> inner_;
    HostBool thereafter_;
    Provides provides_;
};

// Abort methods run with InAbort True: even when every Aborted answers True they run to their end,
// report their response codes and start no abort methods of their own.
TEST_F(MethodRuns, AbortMethodsRunInAbortMode) {
    host.setAbortMethods({"post_edit_V2H1", "post_edit_V7H9"});
    host.setResponse(145, 16);
    // Every Aborted answers True. Only the top-level run, with InAbort False, ends early; both
    // abort methods run their whole shape, reports included, and no further AbortMethods read
    // appears inside them.
    auto scripted = platform::make<ScriptedModel, ScriptedModel>(host.componentModel(), True);
    HostBool inAbort = False;
    run("post_edit_V2H2", inAbort, scripted);

    Calls expected = setUp("post_edit_V2H2", false) + assign("variable_array_index", 34) +
                     Calls{"MethodExecution.SendCommand(145)", "MethodExecution.Aborted",
                           "MethodExecution.AbortMethods"} +
                     abortLookup("post_edit_V2H1") + writeThenReadFormat("post_edit_V2H1", 33, 16, 0) +
                     abortLookup("post_edit_V7H9") + singleWrite("post_edit_V7H9", 121, 16) +
                     Calls{"MethodExecution.AbortMethods", "Kernel.GetMethod(post_edit_V2H1)",
                           "Kernel.GetMethod(post_edit_V7H9)"};
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(inAbort, False);
}

// The dispatcher hands the caller's own Name and Obj to the host; abort methods get the same Obj
// and a name of their own.
TEST_F(MethodRuns, RunsPassTheCallersNameAndObjOn) {
    host.setAbortMethods({"post_edit_V7H2"});
    auto scripted = platform::make<ScriptedModel, ScriptedModel>(host.componentModel(), True);
    Text name = "post_edit_V7H4";
    Ptr<IUnknown> obj(host.item(name).get());
    HostBool inAbort = False;
    host.model()->ExecuteMethodBody(host.kernel(), scripted, name, obj, inAbort);

    // make returned the model as a ComponentModel; the static_cast reaches the recorded addresses.
    auto* s = static_cast<ScriptedModel*>(scripted.get());
    // Two executions: the method itself and its single abort method.
    ASSERT_EQ(s->names.size(), 2u);
    EXPECT_EQ(s->names[0], &name);
    EXPECT_EQ(s->objs[0], &obj);
    // The abort run gets a Name object of its own, while its Obj is the caller's.
    EXPECT_NE(s->names[1], &name);
    EXPECT_EQ(*s->names[0], "post_edit_V7H4");
    EXPECT_EQ(s->objs[1], &obj);
}

// The check fires on the bitwise And of Aborted with Not InAbort, whatever bits either holds.
TEST_F(MethodRuns, AbortCheckIsTheBitwiseAndOfAbortedAndNotInAbort) {
    struct Case {
        Int16 aborted, inAbort;
        bool fires;
    };
    // Worked examples: -1 & ~0 = -1 fires; -1 & ~1 = -2 fires, being nonzero; 1 & ~1 = 0 does not.
    // No abort methods are set, so a firing check reads the empty list twice and ends.
    const Case cases[] = {{-1, 0, true}, {-1, -1, false}, {0, 0, false},  {0, -1, false},
                          {1, 0, true},  {1, -1, false},  {-1, 1, true},  {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("Aborted " + std::to_string(c.aborted) + ", InAbort " + std::to_string(c.inAbort));
        // A fresh model per case; its empty answer list makes every Aborted return the case's raw
        // value.
        auto scripted = platform::make<ScriptedModel, ScriptedModel>(host.componentModel(), HostBool(c.aborted));
        host.clearCalls();
        HostBool inAbort(c.inAbort);
        run("post_edit_V7H6", inAbort, scripted);
        Calls expected = setUp("post_edit_V7H6", false) + assign("variable_array_index", 118);
        expected = c.fires ? expected + Calls{"MethodExecution.SendCommand(145)", "MethodExecution.Aborted",
                                              "MethodExecution.AbortMethods", "MethodExecution.AbortMethods"}
                           : expected + send(145);
        EXPECT_EQ(calls(), expected);
        // The caller's InAbort keeps its raw bits; the run never rewrites it.
        EXPECT_EQ(inAbort.raw, c.inAbort);
    }
}

// An abort noticed after a response-code report ends the run before its next statement.
TEST_F(MethodRuns, AbortAfterAReportEndsTheRun) {
    host.setResponse(145, 16);
    host.setAbortMethods({"post_edit_V7H0"});
    auto scripted = platform::make<ScriptedModel, ScriptedModel>(host.componentModel(), False);
    // The check after the send answers False and the check after the report answers True, so the
    // run ends before assigning format_table_index. Later checks, in the abort method, answer
    // False.
    static_cast<ScriptedModel*>(scripted.get())->answers = {False, True};
    HostBool inAbort = False;
    run("post_edit_V2H2", inAbort, scripted);
    EXPECT_EQ(calls(), (singleWrite("post_edit_V2H2", 34, 16) + Calls{"MethodExecution.AbortMethods"} +
                        abortLookup("post_edit_V7H0") + singleWrite("post_edit_V7H0", 112, 16) +
                        Calls{"MethodExecution.AbortMethods", "Kernel.GetMethod(post_edit_V7H0)"}));
    EXPECT_EQ(sentCommands(), (std::vector<int>{145, 145}));
}

// An execution object without either interface ends the run before any device operation.
TEST_F(MethodRuns, ExecutionObjectMissingAnInterfaceEndsTheRunAtOnce) {
    for (auto provides : {ScriptedModel::Provides::ExecutionOnly, ScriptedModel::Provides::ContextOnly}) {
        auto scripted = platform::make<ScriptedModel, ScriptedModel>(host.componentModel(), False, provides);
        host.clearCalls();
        HostBool inAbort = False;
        try {
            run("post_edit_V7H8", inAbort, scripted);
            ADD_FAILURE() << "no failure";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), platform::E_NOINTERFACE);
        }
        // The run ends right after the execution is created: no handling is set and nothing is
        // sent.
        EXPECT_EQ(calls(), (Calls{"DataBuffer.new", "DataBuffer.Size(3)",
                                  "ComponentModel.CreateMethodExecution(post_edit_V7H8)"}));
    }
    EXPECT_TRUE(host.sends().empty());
}


// ---------------------------------------------------------------- a device behind the host

// A device that answers every send with a fixed code, sets the value of the command's first
// request variable, and can ask the host to abort the run it serves.
class ScriptedDevice final : public Device {
public:
    explicit ScriptedDevice(Host& host) : host_(host) {}
    // numbers counts sends from 1. abortAt names the send during which the abort is requested, so
    // the Aborted check right after that send sees it.
    Int32 transact(Int16 number, const Ptr<CommandDefinition>&) override {
        numbers.push_back(number);
        if (abortAt == static_cast<int>(numbers.size())) host_.requestAbort();
        // Command 145 always answers 7; every other command answers 0.
        return number == 145 ? 7 : 0;
    }
    std::vector<int> numbers;
    int abortAt = 0;

private:
    Host& host_;
};

TEST_F(MethodRuns, SendsGoToTheConnectedDeviceAndItsResponseCodeIsReported) {
    auto device = std::make_shared<ScriptedDevice>(host);
    host.connect(device);
    host.runMethod("post_edit_V2H2");
    EXPECT_EQ(device->numbers, (std::vector<int>{145, 142}));
    // The device's 7 is reported for 145. After disconnecting, no codes are configured, so nothing
    // is reported.
    EXPECT_EQ(calls(), writeThenReadFormat("post_edit_V2H2", 34, 7, 0));
    host.connect(nullptr);
    host.clearCalls();
    host.runMethod("post_edit_V2H2");
    EXPECT_EQ(calls(), writeThenReadFormat("post_edit_V2H2", 34, 0, 0));
}

// A user's abort during the first send ends the run there; the next run starts unaborted.
TEST_F(MethodRuns, UserAbortEndsTheTopLevelRunAtItsNextCheckOnly) {
    auto device = std::make_shared<ScriptedDevice>(host);
    // The abort is requested during the first send only; the abort method's send of 38 is the
    // second and triggers nothing.
    device->abortAt = 1;
    host.connect(device);
    host.setAbortMethods({"__QBX__ResetCCFMethod"});
    host.runMethod("post_edit_V2H2");
    EXPECT_EQ(device->numbers, (std::vector<int>{145, 38}));  // the abort method still sends
    EXPECT_EQ(host.state().liveExecutions, 0);
    // Reset so the second run proves the earlier abort does not carry over: it completes with both
    // sends.
    device->abortAt = 0;
    device->numbers.clear();
    host.runMethod("post_edit_V2H2");
    EXPECT_EQ(device->numbers, (std::vector<int>{145, 142}));
}

}  // namespace
}  // namespace methods_test
