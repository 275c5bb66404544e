// The HTTP server of ddhost serve: a stop ends it whenever it comes, even before it listens (a
// SIGTERM right after the address was printed).
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "HostFixture.h"
#include "tools/ddhost/serve/ServeHost.h"
#include "tools/ddhost/serve/ServeHttp.h"

namespace {

using ddhost::serve::ServeHost;
using ddhost::serve::WebServer;

class ServeHttp : public testing_support::HostFixture {};

TEST_F(ServeHttp, AStopBeforeListeningEndsTheServer) {
    ServeHost served(host, nullptr);
    WebServer server(served, {});
    ASSERT_GT(server.bind(), 0);
    server.stop();
    auto listening = std::async(std::launch::async, [&] { return server.listen(); });
    const bool ended = listening.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // A server that missed the stop is stopped again, so that the test ends either way.
    while (listening.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) server.stop();
    EXPECT_TRUE(ended) << "the stop before listen() was lost";
    EXPECT_TRUE(listening.get());
}

}  // namespace
