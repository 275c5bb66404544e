// The commissioning procedures of the session layer against ddsim over HART-IP: the loop test
// (its steps, the fixed-output bit, leaving on every path), the master reset (the wait, the
// identity, the upload), the link following a new polling address, and a bursting device's
// published frames beside the requests.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "HostFixture.h"
#include "ddsim_support.h"
#include "wire/HartIp.h"
#include "wire/HartLink.h"
#include "session/AuditTrail.h"
#include "session/LoopTest.h"
#include "session/MasterReset.h"

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::hart;
using ddsim_support::Simulator;

constexpr std::uint8_t fixedOutput = 0x08;

// Hands the link's exchanges to a client that the test keeps.
class Borrowed final : public Transport {
public:
    explicit Borrowed(Transport& transport) : transport_(transport) {}
    Bytes exchange(const Bytes& request) override { return transport_.exchange(request); }

private:
    Transport& transport_;
};

class Procedures : public testing_support::HostFixture {
protected:
    Procedures() { host.record(false); }

    void connect(std::vector<std::string> options = {}, std::chrono::milliseconds reply = std::chrono::milliseconds(3000)) {
        sim = std::make_unique<Simulator>(std::move(options));
        HartIpTimeouts timeouts;
        timeouts.reply = reply;
        link = std::make_shared<DeviceLink>(host, std::make_unique<HartIpClient>(parseHartIpUrl(sim->url()), timeouts));
        link->identify();
    }

    // The loop current as the device reports it now, and whether its status says it is fixed.
    std::pair<double, bool> loopCurrent() {
        const Exchange e = link->send(2);
        return {host.value("output_current").number(), (e.deviceStatus & fixedOutput) != 0};
    }

    session::AuditContext audit() { return {&trail, "test (tester)", "123456"}; }

    std::unique_ptr<Simulator> sim;
    std::shared_ptr<DeviceLink> link;
    session::AuditTrail trail;
};

TEST_F(Procedures, ALoopTestStepsTheCurrentAndLeavesFixedCurrentMode) {
    connect();
    ASSERT_EQ(loopCurrent(), std::make_pair(12.0, false));  // the factory level: 50 %
    {
        session::LoopTest test(host, *link, audit());
        for (double ma : session::loopTestSteps) {
            SCOPED_TRACE(ma);
            const session::LoopStep step = test.fix(ma);
            EXPECT_FALSE(step.refused());
            EXPECT_EQ(step.confirmed, ma);
            EXPECT_TRUE(step.fixedOutput);
            EXPECT_EQ(loopCurrent(), std::make_pair(ma, true));  // the device's output follows
        }
        const session::LoopStep left = test.leave();
        EXPECT_FALSE(left.fixedOutput);
        EXPECT_FALSE(test.leaveDue());
    }
    EXPECT_EQ(loopCurrent(), std::make_pair(12.0, false));
    const auto records = trail.records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].after, "12 mA");
    EXPECT_EQ(records[1].outcome, "fixed");
    EXPECT_EQ(records[3].outcome, "left");
    EXPECT_EQ(records[3].device, "123456");
}

// An aborted test (a front end that drops it: Abort, a closed page) leaves fixed-current mode.
TEST_F(Procedures, ALoopTestDroppedMidwayLeavesFixedCurrentMode) {
    connect();
    {
        session::LoopTest test(host, *link, audit());
        test.fix(20);
        ASSERT_EQ(loopCurrent(), std::make_pair(20.0, true));
    }
    EXPECT_EQ(loopCurrent(), std::make_pair(12.0, false));
}

// A device that stops answering keeps the leave due; once it answers again the leave goes through.
TEST_F(Procedures, FixedCurrentModeIsLeftOnceALostLinkAnswersAgain) {
    connect({}, std::chrono::milliseconds(300));
    session::LoopTest test(host, *link, audit());
    test.fix(4);
    sim->signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the stop takes effect
    EXPECT_THROW(test.leave(), LinkError);
    EXPECT_TRUE(test.leaveDue());
    sim->signal(SIGCONT);
    EXPECT_FALSE(test.leave().refused());
    EXPECT_FALSE(test.leaveDue());
    EXPECT_EQ(loopCurrent(), std::make_pair(12.0, false));
    EXPECT_EQ(trail.records()[1].outcome, "link-failure");
}

TEST_F(Procedures, AMasterResetWaitsForTheDeviceAndUploadsAgain) {
    connect({"--restart-time", "800"});
    host.setValue("level_damping", Variant());
    const session::ResetOutcome outcome = session::masterReset(host, *link, audit());
    EXPECT_EQ(outcome.status, session::ResetStatus::Done) << outcome.message;
    EXPECT_GE(outcome.silent, std::chrono::milliseconds(800));
    EXPECT_EQ(host.value("level_damping").number(), 5.0);  // uploaded again
    ASSERT_EQ(trail.records().size(), 1u);
    EXPECT_EQ(trail.records()[0].outcome, "done");
}

TEST_F(Procedures, ARefusedMasterResetSaysSoAndWaitsForNothing) {
    connect({"--code", "42=16"});
    const session::ResetOutcome outcome = session::masterReset(host, *link, audit());
    EXPECT_EQ(outcome.status, session::ResetStatus::Refused);
    ASSERT_TRUE(outcome.code);
    EXPECT_EQ(outcome.code->code, 16);
    EXPECT_EQ(outcome.silent.count(), 0);
}

// The link follows the device to its new address; there the current stays at 4 mA and the loop
// test is refused as multidrop.
TEST_F(Procedures, TheLinkFollowsANewPollingAddress) {
    connect();
    EXPECT_EQ(link->write("polling_address", Variant(static_cast<Int16>(5))).responseCode, 0);
    EXPECT_EQ(link->pollingAddress(), 5);
    EXPECT_EQ(link->identify().responseCode, 0);  // command 0 at address 5
    EXPECT_EQ(loopCurrent(), std::make_pair(4.0, true));
    session::LoopTest test(host, *link, audit());
    const session::LoopStep step = test.fix(12);
    ASSERT_TRUE(step.refused());
    EXPECT_EQ(step.code->code, 11);
    EXPECT_EQ(link->write("polling_address", Variant(static_cast<Int16>(0))).responseCode, 0);
    EXPECT_EQ(loopCurrent(), std::make_pair(12.0, false));
}

// Burst mode set through commands 108 and 109: the frames published between the requests reach
// the burst listener, and requests still get their own replies.
TEST_F(Procedures, ABurstingDevicePublishesBesideTheRequests) {
    sim = std::make_unique<Simulator>(std::vector<std::string>{"--burst-period", "50"});
    HartIpClient client(parseHartIpUrl(sim->url()));
    std::vector<Bytes> frames;
    client.setBurstListener([&](const Bytes& frame) { frames.push_back(frame); });
    link = std::make_shared<DeviceLink>(host, std::make_unique<Borrowed>(client));
    host.setValue("burst_command_number", Variant(static_cast<Int16>(2)));
    EXPECT_EQ(link->send(108).responseCode, 0);
    host.setValue("burst_mode_select", Variant(static_cast<Int16>(1)));
    EXPECT_EQ(link->send(109).responseCode, 0);
    client.listen(std::chrono::milliseconds(400));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(link->send(1).responseCode, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    ASSERT_GE(frames.size(), 4u);
    for (const Bytes& frame : frames) {
        EXPECT_EQ(frame[0], 0x81);  // a burst frame with a long address
        EXPECT_EQ(frame[6], 2);     // command 2
    }
    host.setValue("burst_mode_select", Variant(static_cast<Int16>(0)));
    EXPECT_EQ(link->send(109).responseCode, 0);
    const std::size_t before = frames.size();
    client.listen(std::chrono::milliseconds(300));
    EXPECT_EQ(frames.size(), before);
}

}  // namespace
