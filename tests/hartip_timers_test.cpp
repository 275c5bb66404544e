// The HART-IP client's own limits, whatever the server asks: keep-alives never closer than the
// floor, and no more messages a second than the client's rate allows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hartip_server.h"
#include "wire/HartIp.h"

namespace {

using namespace QBXHartComps::hart;
using namespace std::chrono_literals;

const Bytes command0 = {0x02, 0x80, 0x00, 0x00, 0x82};
const Bytes reply0 = {0x06, 0x80, 0x00, 0x02, 0x00, 0x00, 0x84};

// A server that confirms an inactivity time of 1 ms gets a keep-alive a second, not one per
// millisecond.
TEST(HartIpTimers, KeepAlivesKeepTheFloorWhateverTheServerConfirms) {
    hartip_server::Server server([](const Bytes&) { return reply0; }, 1ms);
    {
        HartIpClient client(parseHartIpUrl(server.url()));
        EXPECT_EQ(client.keepAliveInterval(), keepAliveFloor);
        std::this_thread::sleep_for(2500ms);
    }
    const auto counts = server.counts();
    EXPECT_EQ(counts.initiates, 1);
    EXPECT_GE(counts.keepAlives, 1);
    EXPECT_LE(counts.keepAlives, 3);
}

// Beyond its first burst, the client holds its messages back to the rate: 30 exchanges at 20
// messages a second after a burst of 20 take at least half a second more.
TEST(HartIpTimers, MessagesBeyondTheRateWait) {
    hartip_server::Server server([](const Bytes&) { return reply0; });
    HartIpTimeouts timeouts;
    timeouts.maxMessagesPerSecond = 20;
    HartIpClient client(parseHartIpUrl(server.url()), timeouts);  // the session initiate is the first message
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) ASSERT_EQ(client.exchange(command0), reply0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(server.counts().passThroughs, 30);
}

}  // namespace
