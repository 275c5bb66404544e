// Method definitions: registration order, labels, help and class flags, unknown names, validity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "methods_support.h"

namespace methods_test {
namespace {

using testing_support::HostFixture;

// The fourteen post-edit methods, in registration order, with their exact labels. post_edit_V2H4
// does not exist and serves as an unknown name below.
const std::vector<std::pair<std::string, std::string>> kLabels = {
    {"post_edit_V7H0", "POST EDIT V7H0"}, {"post_edit_V7H1", "POST EDIT V7H1"}, {"post_edit_V7H2", "POST EDIT V7H2"},
    {"post_edit_V7H3", "POST EDIT V7H3"}, {"post_edit_V7H4", "POST EDIT V7H4"}, {"post_edit_V7H5", "POST EDIT V7H5"},
    {"post_edit_V7H6", "POST EDIT V7H6"}, {"post_edit_V7H7", "POST EDIT V7H7"}, {"post_edit_V7H8", "POST EDIT V7H8"},
    {"post_edit_V7H9", "POST EDIT V7H9"}, {"post_edit_V2H1", "POST EDIT V2H1"}, {"post_edit_V2H2", "POST EDIT V2H2"},
    {"post_edit_V2H3", "POST EDIT V2H3"}, {"post_edit_V2H5", "POST EDIT V2H5"},
};
const std::string kResetName = "__QBX__ResetCCFMethod";
// The reset method's label and help are compared byte for byte, including the non-ASCII letters.
const std::string kResetLabel = "|en|Clear Configuration Changed Flag|de|Löschen des Konfigurationsmerkers";
const std::string kResetHelp =
    "|en|Clear the Configuration Changed Flag of the device. It has to be cleared manually.|de|Zurücksetzen des "
    "Konfigurationsmerkers (Configuration Changed Flag). Es muss vom Anwender manuell zurückgesetzt werden.";

class MethodDefinitions : public HostFixture {
protected:
    MethodDefinitionObject* method(const std::string& name) { return host.object<MethodDefinitionObject>(name); }
    // Returned by reference, so a test can preset the flags before computing and check them
    // afterwards.
    std::map<Int32, bool>& flags(const std::string& name) {
        return state<ClassFlagsObject>(method(name)->classes)->flags;
    }
    // ComputeMethodAttrs as the host calls it; the object passed in must come back.
    void compute(const std::string& name, Ptr<MethodDefinition> obj) {
        Text text = name;
        Ptr<MethodDefinition> passed = obj;
        Ptr<MethodDefinition> returned =
            host.model()->ComputeMethodAttrs(host.kernel(), host.componentModel(), text, obj);
        EXPECT_EQ(returned.get(), passed.get()) << name;
        EXPECT_EQ(obj.get(), passed.get()) << name;
        EXPECT_EQ(text, name);
    }
    // Uses the object the component registered under that name.
    void compute(const std::string& name) { compute(name, Ptr<MethodDefinition>(method(name))); }
};

// Views that are not method definitions are skipped. Fourteen post-edit methods plus the reset
// method make fifteen, and none has a label or help before it is computed.
TEST_F(MethodDefinitions, RegistersFifteenMethodsInTableOrder) {
    std::vector<std::string> names;
    for (const auto& view : host.registered()) {
        auto* m = dynamic_cast<MethodDefinitionObject*>(view.get());
        if (!m) continue;
        auto* ref = state<ItemReferenceObject>(m->reference);
        EXPECT_EQ(ref->kind, KindMethod) << ref->name;
        EXPECT_FALSE(m->label || m->help) << ref->name;
        names.push_back(ref->name);
    }
    std::vector<std::string> expected;
    for (const auto& [name, label] : kLabels) expected.push_back(name);
    expected.push_back(kResetName);
    EXPECT_EQ(names, expected);
}

// Post-edit methods get their label only: no help, and class flags the host set stay as they were.
TEST_F(MethodDefinitions, PostEditMethodsSetTheirLabelOnly) {
    for (const auto& [name, label] : kLabels) {
        // Flags preset by the host. A post-edit compute makes exactly one host call, the Label
        // call, and leaves these flags as they were.
        flags(name) = {{3, true}, {9, true}};
        host.clearCalls();
        compute(name);
        EXPECT_EQ(shown(host.calls()), std::vector<std::string>{"MethodDefinition.Label(" + label + ")"}) << name;
        EXPECT_EQ(method(name)->label, label);
        EXPECT_FALSE(method(name)->help) << name;
        EXPECT_EQ(flags(name), (std::map<Int32, bool>{{3, true}, {9, true}})) << name;
    }
}

TEST_F(MethodDefinitions, ResetMethodSetsLabelHelpThenClearsEveryClassBeforeSettingNine) {
    // Starts with classes 0 to 10 all set, to show the compute clears every one rather than only
    // those it knows.
    for (Int32 i = 0; i <= 10; ++i) flags(kResetName)[i] = true;
    host.clearCalls();
    compute(kResetName);

    // Order: label, help, fetch Classes, clear 0 to 10, fetch Classes again, then set 9. The
    // result has only class 9 set.
    std::vector<std::string> expected = {"MethodDefinition.Label(" + kResetLabel + ")",
                                         "MethodDefinition.Help(" + kResetHelp + ")", "MethodDefinition.Classes"};
    for (int i = 0; i <= 10; ++i) expected.push_back("MethodClassFlags.Flag(" + std::to_string(i) + ", False)");
    expected.push_back("MethodDefinition.Classes");
    expected.push_back("MethodClassFlags.Flag(9, True)");
    EXPECT_EQ(shown(host.calls()), expected);

    std::map<Int32, bool> after;
    for (Int32 i = 0; i <= 10; ++i) after[i] = (i == 9);
    EXPECT_EQ(flags(kResetName), after);

    // Computing again gives the same object state.
    compute(kResetName);
    EXPECT_EQ(method(kResetName)->label, kResetLabel);
    EXPECT_EQ(method(kResetName)->help, kResetHelp);
    EXPECT_EQ(flags(kResetName), after);
}

// A name of no method (another case, a missing position, blanks) leaves the object untouched.
TEST_F(MethodDefinitions, UnknownNamesLeaveTheObjectUnchanged) {
    // Every name is compared against the object of post_edit_V7H0. "POST EDIT V7H0" is that
    // method's label, not its name, and is also rejected.
    Ptr<MethodDefinition> obj(method("post_edit_V7H0"));
    for (std::string name : {"post_edit_v7h0", "POST_EDIT_V7H0", "post_edit_V2H4", "post_edit_V7H0 ", " post_edit_V7H0",
                             "__qbx__ResetCCFMethod", "", "POST EDIT V7H0"}) {
        host.clearCalls();
        compute(name, obj);
        EXPECT_TRUE(host.calls().empty()) << '"' << name << '"';
    }
    EXPECT_FALSE(method("post_edit_V7H0")->label);
}

// The result is the object's own valid field. For no_such_method the post_edit_V7H4 object is
// passed and its value is still returned, so the name does not decide validity.
TEST_F(MethodDefinitions, ValidityIsTheObjectsOwnValue) {
    for (std::string name : {"post_edit_V7H4", kResetName.c_str(), "no_such_method"}) {
        for (HostBool valid : {platform::True, platform::False}) {
            method("post_edit_V7H4")->valid = valid;
            method(kResetName)->valid = valid;
            Ptr<MethodDefinition> obj(method(name == "no_such_method" ? "post_edit_V7H4" : name));
            Text text = name;
            EXPECT_EQ(host.model()->ComputeMethodValidity(host.kernel(), host.componentModel(), text, obj), valid)
                << name;
        }
    }
}

}  // namespace
}  // namespace methods_test
