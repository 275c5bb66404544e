// The session's write against ddsim: one outcome for each way the device can answer, with what
// the host holds afterwards and whether a write command went out at all.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "ddsim_support.h"
#include "wire/HartIp.h"
#include "wire/HartLink.h"
#include "session/Language.h"
#include "session/VariableWrite.h"

namespace {

using namespace QBXHartComps;
using ddsim_support::Simulator;
using nlohmann::json;
using platform::Variant;
using session::WriteStatus;

struct OutcomeCase {
    const char* title;
    std::vector<std::string> device;  // ddsim's options
    const char* variable;
    json input;
    WriteStatus status;
    std::optional<double> holds;  // what the host holds afterwards
    int writesAnswered;           // exchanges of write commands with a reply (a lost one is sent once, never again)
    int code = 0;                 // the device's response code in the outcome; 0: none
    const char* description = "";
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.title; }

const OutcomeCase outcomeCases[] = {
    {"direct write taken", {}, "level_damping", 3, WriteStatus::Written, 3, 1},
    {"post-edit write taken", {}, "z_distance", 4.25, WriteStatus::Written, 4.25, 1},
    {"warning keeps the write", {"--code", "34=8"}, "level_damping", 7, WriteStatus::Written, 7, 1, 8,
     "Set to nearest possible value"},
    {"refused through the post-edit method", {"--code", "145=16"}, "z_distance", 4.25, WriteStatus::Refused, 0.25, 1,
     16, "Access restricted"},
    {"refused direct write", {"--code", "34=16"}, "level_damping", 3, WriteStatus::Refused, 5, 1, 16},
    {"read-only is rejected", {}, "measured_parameter", 1, WriteStatus::Rejected, 2.75, 0},
    {"value outside the entries is rejected", {}, "echo_suppress", 9, WriteStatus::Rejected, 0, 0},
    // The device carried the write out: reading it back shows the new value.
    {"lost reply to a direct write", {"--drop", "34"}, "level_damping", 3, WriteStatus::Unknown, 3, 0},
    {"lost reply to a post-edit write", {"--drop", "145"}, "z_distance", 4.25, WriteStatus::Unknown, 4.25, 0},
};

class SessionWrite : public testing_support::HostFixture, public ::testing::WithParamInterface<OutcomeCase> {
protected:
    void connect(const std::vector<std::string>& options) {
        sim = std::make_unique<Simulator>(options);
        hart::HartIpTimeouts timeouts;
        timeouts.reply = std::chrono::milliseconds(300);
        link = std::make_shared<hart::DeviceLink>(
            host, std::make_unique<hart::HartIpClient>(hart::parseHartIpUrl(sim->url()), timeouts));
        host.connect(link);  // post-edit methods send through the link
    }

    int writesAnswered() const {
        int n = 0;
        for (const hart::Exchange& e : link->log()) n += e.name.starts_with("write_") ? 1 : 0;
        return n;
    }

    std::unique_ptr<Simulator> sim;
    std::shared_ptr<hart::DeviceLink> link;
};

TEST_P(SessionWrite, OneOutcomeForEachAnswerOfTheDevice) {
    const OutcomeCase& c = GetParam();
    connect(c.device);
    session::WriteChannel channel;
    channel.link = link.get();
    channel.readFirst = true;
    const session::WriteOutcome outcome = session::writeVariable(host, c.variable, c.input, channel);
    EXPECT_EQ(session::statusName(outcome.status), session::statusName(c.status)) << outcome.message;
    EXPECT_EQ(writesAnswered(), c.writesAnswered);
    if (c.holds) {
        ASSERT_TRUE(outcome.value.isNumeric()) << outcome.message;
        EXPECT_DOUBLE_EQ(outcome.value.number(), *c.holds) << outcome.message;
        EXPECT_TRUE(host.value(c.variable) == outcome.value);
    }
    if (c.code == 0) {
        EXPECT_FALSE(outcome.deviceCode) << outcome.message;
    } else {
        ASSERT_TRUE(outcome.deviceCode) << outcome.message;
        EXPECT_EQ(outcome.deviceCode->code, c.code);
        if (*c.description) {
            EXPECT_EQ(session::languageSection(outcome.deviceCode->description, "en"), c.description);
        }
    }
    if (c.status == WriteStatus::Refused) {
        EXPECT_NE(outcome.message.find("the device refused to write"), std::string::npos) << outcome.message;
    }
    if (c.status == WriteStatus::Unknown) {
        EXPECT_NE(outcome.message.find("the device now holds"), std::string::npos) << outcome.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SessionWrite, ::testing::ValuesIn(outcomeCases), [](const auto& param) {
    std::string name;
    for (const char* p = param.param.title; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// A refusal reported by a post-edit method carries the code the method's send reported.
TEST_F(SessionWrite, APostEditRunCarriesTheCodesItsSendsReported) {
    connect({"--code", "145=16"});
    session::WriteChannel channel;
    channel.link = link.get();
    channel.readFirst = true;
    const session::WriteOutcome outcome = session::writeVariable(host, "z_distance", 1.5, channel);
    ASSERT_EQ(outcome.postEdit.size(), 1u);
    EXPECT_EQ(outcome.postEdit[0].outcome, "refused");
    ASSERT_EQ(outcome.postEdit[0].codes.size(), 1u);
    EXPECT_EQ(outcome.postEdit[0].codes[0].command, 145);
    EXPECT_TRUE(outcome.postEdit[0].codes[0].error);
}

// Without a device the host's values change and nothing is sent; a device that does not answer is
// a failure of the link, and the host keeps what it held.
TEST_F(SessionWrite, WithoutADeviceOrWithoutAnAnswer) {
    const session::WriteOutcome held = session::writeVariable(host, "z_distance", 2.5, {});
    EXPECT_EQ(held.status, WriteStatus::Written);
    EXPECT_TRUE(host.value("z_distance") == Variant(2.5));

    connect({"--drop", "0"});  // the device never identifies itself
    session::WriteChannel channel;
    channel.link = link.get();
    const session::WriteOutcome failed = session::writeVariable(host, "level_damping", 3, channel);
    EXPECT_EQ(failed.status, WriteStatus::LinkFailure) << failed.message;
    EXPECT_TRUE(host.value("level_damping").isEmpty());
}

}  // namespace

// A write whose reply is lost and whose read-back fails too: the outcome is unknown, and it never
// names the value the host held before as the device's.
TEST_F(SessionWrite, AnUnknownOutcomeNamesNoValueThatWasNotRead) {
    connect({"--drop", "34", "--drop", "15"});
    host.setValue("level_damping", Variant(3.0));
    session::WriteChannel channel;
    channel.link = link.get();
    const session::WriteOutcome outcome = session::writeVariable(host, "level_damping", 9, channel);
    EXPECT_EQ(outcome.status, WriteStatus::Unknown) << outcome.message;
    EXPECT_FALSE(outcome.valueKnown);
    EXPECT_EQ(outcome.message.find("holds 3"), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("what the device holds now is not known"), std::string::npos) << outcome.message;
}
