// Who may use the API of ddhost serve: the bearer token of a server bound beyond loopback, and the
// Host header of a loopback server without token.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "ddhost_support.h"
#include "shell_support.h"
#include "tools/ddhost/serve/ServeAuth.h"

namespace {

using namespace ddhost::serve;

// Each candidate differs from the token in one way: its last character dropped, one character
// added, the first letter's case, the last digit, or every character at the same length. So a
// match needs the same length, the same case and the same content at both ends.
TEST(ServeAuth, TokenMatchesOnlyTheWholeToken) {
    const std::string token = "s3cret-token-0123456789";
    EXPECT_TRUE(tokenMatches(token, token));
    for (const std::string& other : {std::string(), std::string("s3cret-token-012345678"), token + "9",
                                     std::string("S3cret-token-0123456789"), std::string("s3cret-token-0123456788"),
                                     std::string(token.size(), 's')}) {
        EXPECT_FALSE(tokenMatches(token, other)) << other;
    }
    // Two empty strings are equal, yet they are still refused, so equality alone is not a match.
    EXPECT_FALSE(tokenMatches("", "")) << "a server never runs with an empty token";
}

TEST(ServeAuth, BearerTokenOfAnAuthorizationHeader) {
    EXPECT_EQ(bearerToken("Bearer abc"), "abc");
    // The scheme word is matched without regard to case. Another scheme, or an empty credential
    // after "Bearer ", gives nullopt rather than an empty string.
    EXPECT_EQ(bearerToken("bearer abc"), "abc");
    EXPECT_EQ(bearerToken("Basic abc"), std::nullopt);
    EXPECT_EQ(bearerToken("Bearer "), std::nullopt);
    EXPECT_EQ(bearerToken(""), std::nullopt);
}

TEST(ServeAuth, LoopbackHostHeaderMustNameThisServer) {
    EXPECT_TRUE(loopbackHostAllowed("127.0.0.1:8080", 8080));
    EXPECT_TRUE(loopbackHostAllowed("localhost:8080", 8080));
    EXPECT_TRUE(loopbackHostAllowed("[::1]:8080", 8080));
    // "80800" shows the port is compared whole and not by prefix. The names with "x" in front and
    // ".evil.example" after show the host name is compared whole too. A Host with no port is
    // refused.
    for (const char* other : {"127.0.0.1:8081", "127.0.0.1", "evil.example:8080", "localhost.evil.example:8080",
                              "127.0.0.1:80800", "", "x127.0.0.1:8080"}) {
        EXPECT_FALSE(loopbackHostAllowed(other, 8080)) << other;
    }
}

TEST(ServeAuth, TokenFileGivesItsFirstLineWhenItIsStrongEnough) {
    shell_support::TempDir dir;
    // Writes the same file each time, overwriting it, and returns its path.
    auto write = [&](const std::string& text) {
        std::ofstream(dir / "token", std::ios::binary) << text;
        return dir / "token";
    };
    const std::string strong = "Zq3v9XbT1mK7pR2sW8yL4n";  // 22 characters
    EXPECT_EQ(readTokenFile(write(strong + "\n")), strong);
    // Only the first line counts, and trailing space and "\r" are trimmed from it.
    EXPECT_EQ(readTokenFile(write(strong + " \r\nsecond line\n")), strong);
    // '-', '_', '+', '/' and '=' are accepted as token characters.
    EXPECT_EQ(readTokenFile(write(strong + "-_+/==\n")), strong + "-_+/==");
    // The refused cases: an empty first line, an empty file, one character, 21 characters, 21
    // characters padded with '=' to 22 (so '=' does not make up the length), a character outside
    // the set, and an inner space, which is refused rather than cut.
    for (const std::string& weak : {std::string("\nabc123\n"), std::string(""), std::string("a\n"),
                                    strong.substr(1) + "\n", strong.substr(1) + "=\n", strong + "!\n",
                                    std::string("Zq3v9XbT1mK 7pR2sW8yL4n\n")}) {
        EXPECT_THROW(readTokenFile(write(weak)), std::runtime_error) << weak;
    }
    EXPECT_THROW(readTokenFile(dir / "missing"), std::runtime_error);
}

// --new-token: 256 random bits as 43 characters of base64url, a file of its owner only, never
// written over.
TEST(ServeAuth, ANewTokenFileIsRandomPrivateAndNew) {
    shell_support::TempDir dir;
    writeNewTokenFile(dir / "one");
    writeNewTokenFile(dir / "two");
    const std::string one = readTokenFile(dir / "one"), two = readTokenFile(dir / "two");
    // 256 bits at 6 bits per character is 42.67, rounded up to 43 with no padding.
    EXPECT_EQ(one.size(), 43u);
    EXPECT_NE(one, two);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "one").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_THROW(writeNewTokenFile(dir / "one"), std::runtime_error);
    EXPECT_EQ(readTokenFile(dir / "one"), one) << "an existing file was written over";
}

TEST(ServeAuth, WrongTokensWaitLongerAndLongerPerAddress) {
    std::vector<std::string> reported;
    FailedAttempts attempts([&](const std::string& line) { reported.push_back(line); });
    const auto start = FailedAttempts::Clock::now();
    // Failures are stamped at a time given relative to start, so the test sets the clock instead
    // of sleeping.
    auto failAt = [&](const std::string& address, std::chrono::seconds after) { attempts.failed(address, start + after); };
    using std::chrono::seconds;
    for (int i = 0; i < 3; ++i) failAt("10.0.0.1", seconds(0));
    EXPECT_EQ(attempts.waitFor("10.0.0.1", start), std::nullopt) << "three failures are free";
    failAt("10.0.0.1", seconds(0));
    EXPECT_EQ(attempts.waitFor("10.0.0.1", start), seconds(1));
    EXPECT_EQ(attempts.waitFor("10.0.0.1", start + seconds(1)), std::nullopt);
    failAt("10.0.0.1", seconds(1));
    // The wait grows with each failure past the third: 1 s after the fourth, 2 s after the fifth.
    EXPECT_EQ(attempts.waitFor("10.0.0.1", start + seconds(1)), seconds(2));
    for (int i = 0; i < 10; ++i) failAt("10.0.0.1", seconds(100));
    EXPECT_EQ(attempts.waitFor("10.0.0.1", start + seconds(100)), seconds(60)) << "a minute at most";
    EXPECT_EQ(attempts.waitFor("10.0.0.2", start), std::nullopt) << "another address";
    // A success clears the address's count at once, even while it is waiting.
    attempts.succeeded("10.0.0.1");
    EXPECT_EQ(attempts.waitFor("10.0.0.1", start + seconds(100)), std::nullopt);
    // One line per failure: 3 + 1 + 1 + 10 = 15.
    ASSERT_EQ(reported.size(), 15u);
    EXPECT_TRUE(reported[0].starts_with("ddhost serve: a wrong token from 10.0.0.1 at ")) << reported[0];
}

// A server bound beyond loopback does not start with a weak token.
TEST(ServeAuth, AWeakTokenFileIsRefusedAtStart) {
    shell_support::TempDir dir;
    // Six characters, well below the 22 accepted above.
    std::ofstream(dir / "token") << "secret\n";
    auto run = ddhost_support::ddhost({"serve", "--bind", "127.0.0.1", "--token-file", (dir / "token").string()},
                                      dir / "registry.txt");
    // Exit code 2 with a one-line error that names the weakness but not the token's text.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(ddhost_support::oneLine(run.err)) << run.err;
    EXPECT_NE(run.err.find("too weak"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("secret"), std::string::npos) << "the token itself was shown";
    // A token made with --new-token passes the same strength check that refused the weak file.
    auto created = ddhost_support::ddhost({"serve", "--new-token", (dir / "new").string()}, dir / "registry.txt");
    EXPECT_EQ(created.exitCode, 0) << created.err;
    EXPECT_NO_THROW(readTokenFile(dir / "new"));
}

}  // namespace
