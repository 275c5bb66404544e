// The display and edit formats of arithmetic variables, as ddhost serve shows and checks numbers.
#include <gtest/gtest.h>

#include "session/NumberFormat.h"

namespace {

using session::NumberFormat;

struct Shown {
    const char* format;
    double value;
    const char* text;
};

TEST(NumberFormat, ShowsNumbersAsTheFormatSays) {
    const Shown cases[] = {
        {"6.1f", 1.26, "   1.3"}, {"10.3f", -19999, "-19999.000"}, {".4f", 1.25, "1.2500"}, {"03u", 7, "007"},
        {"01u", 0, "0"},          {"04u", 12.6, "0013"},            {"%G", 0.0001, "0.0001"}, {"%G", 1e7, "1E+07"},
        {"3u", -2, "-2"},
    };
    for (const Shown& c : cases) {
        auto f = NumberFormat::parse(c.format);
        ASSERT_TRUE(f) << c.format;
        EXPECT_EQ(f->format(c.value), c.text) << c.format << " " << c.value;
    }
}

TEST(NumberFormat, DecimalsThatAnEditCanCarry) {
    EXPECT_EQ(NumberFormat::parse("10.3f")->decimals(), 3);
    EXPECT_EQ(NumberFormat::parse("3.0f")->decimals(), 0);
    EXPECT_EQ(NumberFormat::parse("f")->decimals(), 6);
    EXPECT_EQ(NumberFormat::parse("03u")->decimals(), 0);
    EXPECT_EQ(NumberFormat::parse("%G")->decimals(), std::nullopt);
}

// Only flags, width, precision and a number conversion ever reach snprintf.
TEST(NumberFormat, RefusesWhatIsNoNumberConversion) {
    for (const char* bad : {"", "%", "%n", "6.1s", "6.1", "*d", "123.1f", "1.123f", "6.1lf", "%%d", "6.1f ", "5c"}) {
        EXPECT_FALSE(NumberFormat::parse(bad)) << '"' << bad << '"';
    }
}

}  // namespace

// Told as it is: the shortest text that reads back as the same double, never rounded to six digits.
TEST(NumberFormat, ExactTextReadsBackAsTheSameNumber) {
    for (double value : {0.1, 2.75, 19999.0, -19999.0, 4294967295.0, 3.5e38, 1.0 / 3.0}) {
        const std::string text = session::NumberFormat::exact(value);
        EXPECT_EQ(std::stod(text), value) << text;
    }
    EXPECT_EQ(session::NumberFormat::exact(4294967295.0), "4294967295");
    EXPECT_EQ(session::NumberFormat::exact(0.1), "0.1");
}
