// Where serve --bind is reached and its link drawn for a phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/ddhost/serve/ServeAddresses.h"

namespace {

using ddhost::serve::reachableAddresses;
using ddhost::serve::terminalQrCode;

TEST(ServeAddresses, AnAddressBoundIsItselfAndAllInterfacesListThisMachinesOwnLoopbackLast) {
    EXPECT_EQ(reachableAddresses("192.0.2.7"), std::vector<std::string>{"192.0.2.7"});
    EXPECT_EQ(reachableAddresses("2001:db8::7"), std::vector<std::string>{"[2001:db8::7]"});
    const std::vector<std::string> all = reachableAddresses("0.0.0.0");
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(std::count(all.begin(), all.end(), "127.0.0.1"), 1) << "loopback is up on every machine";
    EXPECT_EQ(all.back().rfind("127.", 0), 0u) << "loopback comes last";
    for (const std::string& a : all) EXPECT_EQ(a.find(':'), std::string::npos) << a << ": IPv4 only for 0.0.0.0";
}

// The code is square: each line as wide as the code and its quiet zone, two rows of modules a
// line; the finder pattern's dark top row begins after the quiet zone at the top left.
TEST(ServeAddresses, TheQrCodeIsDrawnTwoRowsALineWithItsQuietZone) {
    const std::string drawn = terminalQrCode("http://192.0.2.7:8093/#token=k4H9p2Qx7LmN3sTv8WyZ1bRc");
    std::vector<std::u32string> lines;
    std::u32string line;
    for (std::size_t i = 0; i < drawn.size();) {
        const unsigned char c = drawn[i];
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else if (c == ' ') {
            line += U' ';
            ++i;
        } else {  // a three-byte half or full block
            line += drawn.compare(i, 3, "\u2588") == 0 ? U'\u2588' : drawn.compare(i, 3, "\u2580") == 0 ? U'\u2580' : U'\u2584';
            i += 3;
        }
    }
    ASSERT_GT(lines.size(), 10u);
    const std::size_t width = lines[0].size();
    for (const std::u32string& l : lines) EXPECT_EQ(l.size(), width);
    EXPECT_EQ(lines.size(), (width + 1) / 2);
    EXPECT_EQ(lines[0], std::u32string(width, U'\u2588')) << "the quiet zone's two light rows";
    // Line 1 holds rows 2 and 3: the quiet zone's two light columns, then the finder pattern, its
    // top row dark from column 2 to 8 and its second dark at both ends only (dark is left blank).
    EXPECT_EQ(lines[1].substr(0, 9), U"\u2588\u2588 \u2584\u2584\u2584\u2584\u2584 ");
}

}  // namespace
