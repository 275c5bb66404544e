// The trend's history that serve keeps: the newest samples in a ring of fixed capacity, read as a
// window at a resolution (the newest value of each span with its lowest and highest), numbers
// only, and a new list of series starting it anew.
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
    const json samples = history.window(0, 10000, 100);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0]["time"], 3000);
    EXPECT_EQ(samples[2]["time"], 5000);
    EXPECT_EQ(samples[2]["values"],
              json::parse(R"([{"name":"level","value":2.5,"min":2.5,"max":2.5},
                              {"name":"current","value":9.0,"min":9.0,"max":9.0}])"));
}

TEST(TrendHistory, AValueThatIsNoNumberIsNullAndOtherSeriesStartAnew) {
    TrendHistory history(10);
    history.add(1, {"level", "tag"}, {json(1.25), json("LT-101")});
    history.add(2, {"level", "tag"}, {json(), json(2)});
    const json samples = history.window(0, 10, 10);
    EXPECT_EQ(samples[0]["values"][1]["value"], nullptr);
    EXPECT_EQ(samples[1]["values"][0]["value"], nullptr);
    history.add(3, {"level"}, {json(3.0)});
    EXPECT_EQ(history.window(0, 10, 10),
              json::parse(R"([{"time":3,"values":[{"name":"level","value":3.0,"min":3.0,"max":3.0}]}])"));
}

// A window wider than its points: each point the newest value of its span with the span's lowest
// and highest, a gap (no number) left out of them, and samples outside the window left out.
TEST(TrendHistory, AWindowIsReadAtItsResolutionWithTheLowestAndHighestOfEachSpan) {
    TrendHistory history(100);
    const std::vector<double> level = {9, 1, 5, 2, 8, -1, 4, 6, 3, 7};
    for (int t = 0; t < 10; ++t) history.add(1000 + t, {"level"}, {level[t] < 0 ? json() : json(level[t])});
    // 1002 to 1009 in spans of 3 ms: 1002-1004, 1005-1007, 1008-1009.
    const json points = history.window(1002, 1009, 3);
    ASSERT_EQ(points.size(), 3u) << points.dump();
    const auto point = [&](std::size_t i) { return points[i]["values"][0]; };
    EXPECT_EQ(points[0]["time"], 1004);
    EXPECT_EQ(point(0), json::parse(R"({"name":"level","value":8.0,"min":2.0,"max":8.0})"));
    EXPECT_EQ(point(1), json::parse(R"({"name":"level","value":6.0,"min":4.0,"max":6.0})")) << "the gap is no minimum";
    EXPECT_EQ(point(2), json::parse(R"({"name":"level","value":7.0,"min":3.0,"max":7.0})"));
    EXPECT_EQ(history.window(1003, 1003, 5)[0]["values"][0]["value"], 2.0);
    EXPECT_EQ(history.window(2000, 3000, 5), json::array());
}

}  // namespace
