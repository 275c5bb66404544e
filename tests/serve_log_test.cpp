// The log of ddhost serve keeps a bounded excerpt of what a client sent, so that refused writes of
// large values cannot grow it, nor what /api/log returns.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "tools/ddhost/serve/ServeHost.h"
#include "tools/ddhost/serve/ServeLog.h"

namespace {

using ddhost::serve::Log;
using nlohmann::json;

TEST(ServeLog, LongValuesAndTextsAreKeptAsExcerpts) {
    Log log(50);
    const std::string large(64 * 1024, 'x');
    for (int i = 0; i < 200; ++i) {
        log.add({{"kind", "refused"}, {"variable", "tag"}, {"value", json::array({large, large})},
                 {"reason", "length"}, {"message", "tag holds at most 8 characters; " + large}});
    }
    log.add({{"kind", "write"}, {"variable", "tag"}, {"value", "PUMP 7"}});
    const json shown = log.since(0, "en");
    EXPECT_LT(shown.dump().size(), 50u * 2 * Log::kLongestText) << "the log grew with the values";
    const json& refused = shown["entries"][0];
    EXPECT_EQ(refused["reason"], "length");
    EXPECT_EQ(refused["value"]["bytes"], json::array({large, large}).dump().size());
    const std::string excerpt = refused["value"]["excerpt"];
    EXPECT_TRUE(excerpt.starts_with("[\"xxx")) << excerpt;
    EXPECT_LE(excerpt.size(), Log::kExcerptBytes + 3);  // and the ellipsis
    EXPECT_LE(refused["message"].get<std::string>().size(), Log::kLongestText + 3);
    EXPECT_EQ(shown["entries"].back()["value"], "PUMP 7") << "a short value stays whole";
}

TEST(ServeLog, AnExcerptEndsOnAWholeCharacter) {
    Log log;
    // The cuts fall into the middle of é (after the opening quote of the value's JSON) and of ü.
    log.add({{"kind", "refused"}, {"value", std::string(126, 'a') + "é" + std::string(300, 'e')},
             {"message", std::string(Log::kLongestText - 1, 'u') + "ü" + std::string(500, 'u')}});
    // dump() throws on broken UTF-8: the entry must still be valid text.
    EXPECT_NO_THROW((void)log.since(0, "en").dump());
}

class ServeLogOfHost : public testing_support::HostFixture {};

// A write of a 60 KB text, rejected before sending, keeps the reason and an excerpt of the value.
TEST_F(ServeLogOfHost, ARefusedWriteKeepsItsReasonAndAnExcerpt) {
    ddhost::serve::ServeHost served(host, nullptr);
    const std::string large(60 * 1000, 'T');
    EXPECT_EQ(served.write("tag", large, "en").status, 422);
    const json entries = served.log(0, "en").body["entries"];
    ASSERT_FALSE(entries.empty());
    const json& refused = entries.back();
    EXPECT_EQ(refused["kind"], "rejected");
    EXPECT_EQ(refused["reason"], "length");
    EXPECT_LT(refused.dump().size(), 2 * Log::kLongestText);
}

}  // namespace
