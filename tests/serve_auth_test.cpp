// Who may use the API of ddhost serve: the bearer token of a server bound beyond loopback, and the
// Host header of a loopback server without token.
#include <gtest/gtest.h>

#include <fstream>

#include "shell_support.h"
#include "tools/ddhost/serve/ServeAuth.h"

namespace {

using namespace ddhost::serve;

TEST(ServeAuth, TokenMatchesOnlyTheWholeToken) {
    const std::string token = "s3cret-token-0123456789";
    EXPECT_TRUE(tokenMatches(token, token));
    for (const std::string& other : {std::string(), std::string("s3cret-token-012345678"), token + "9",
                                     std::string("S3cret-token-0123456789"), std::string("s3cret-token-0123456788"),
                                     std::string(token.size(), 's')}) {
        EXPECT_FALSE(tokenMatches(token, other)) << other;
    }
    EXPECT_FALSE(tokenMatches("", "")) << "a server never runs with an empty token";
}

TEST(ServeAuth, BearerTokenOfAnAuthorizationHeader) {
    EXPECT_EQ(bearerToken("Bearer abc"), "abc");
    EXPECT_EQ(bearerToken("bearer abc"), "abc");
    EXPECT_EQ(bearerToken("Basic abc"), std::nullopt);
    EXPECT_EQ(bearerToken("Bearer "), std::nullopt);
    EXPECT_EQ(bearerToken(""), std::nullopt);
}

TEST(ServeAuth, LoopbackHostHeaderMustNameThisServer) {
    EXPECT_TRUE(loopbackHostAllowed("127.0.0.1:8080", 8080));
    EXPECT_TRUE(loopbackHostAllowed("localhost:8080", 8080));
    EXPECT_TRUE(loopbackHostAllowed("[::1]:8080", 8080));
    for (const char* other : {"127.0.0.1:8081", "127.0.0.1", "evil.example:8080", "localhost.evil.example:8080",
                              "127.0.0.1:80800", "", "x127.0.0.1:8080"}) {
        EXPECT_FALSE(loopbackHostAllowed(other, 8080)) << other;
    }
}

TEST(ServeAuth, TokenFileGivesItsFirstLine) {
    shell_support::TempDir dir;
    auto write = [&](const std::string& text) {
        std::ofstream(dir / "token", std::ios::binary) << text;
        return dir / "token";
    };
    EXPECT_EQ(readTokenFile(write("abc123\n")), "abc123");
    EXPECT_EQ(readTokenFile(write("abc123 \r\nsecond line\n")), "abc123");
    EXPECT_THROW(readTokenFile(write("\nabc123\n")), std::runtime_error);
    EXPECT_THROW(readTokenFile(write("")), std::runtime_error);
    EXPECT_THROW(readTokenFile(dir / "missing"), std::runtime_error);
}

}  // namespace
