// The trend's history that serve keeps: the newest samples in a ring of fixed capacity, oldest
// first when read, numbers only, and a new list of series starting it anew.
#include <gtest/gtest.h>

#include "tools/ddhost/serve/ServeTrendHistory.h"

namespace {

using ddhost::serve::TrendHistory;
using nlohmann::json;

TEST(TrendHistory, KeepsTheNewestSamplesOldestFirstAcrossTheRingsWrap) {
    TrendHistory history(3);
    const std::vector<std::string> names = {"level", "current"};
    for (int t = 1; t <= 5; ++t) history.add(t * 1000, names, {json(t * 0.5), json(4 + t)});
    EXPECT_EQ(history.size(), 3u);
    const json samples = history.samples();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0]["time"], 3000);
    EXPECT_EQ(samples[2]["time"], 5000);
    EXPECT_EQ(samples[2]["values"], json::parse(R"([{"name":"level","value":2.5},{"name":"current","value":9.0}])"));
}

TEST(TrendHistory, AValueThatIsNoNumberIsNullAndOtherSeriesStartAnew) {
    TrendHistory history(10);
    history.add(1, {"level", "tag"}, {json(1.25), json("LT-101")});
    history.add(2, {"level", "tag"}, {json(), json(2)});
    EXPECT_EQ(history.samples()[0]["values"][1]["value"], nullptr);
    EXPECT_EQ(history.samples()[1]["values"][0]["value"], nullptr);
    history.add(3, {"level"}, {json(3.0)});
    EXPECT_EQ(history.samples(), json::parse(R"([{"time":3,"values":[{"name":"level","value":3.0}]}])"));
}

}  // namespace
