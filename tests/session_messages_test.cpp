// The host's message catalogue: every message in every language, with the same values to fill in.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "session/Messages.h"

namespace {

// Collects each {word} placeholder of a text, repeats included. A multiset compares counts but not
// order, so "{done} of {total}" and "{total}: {done}" match.
std::multiset<std::string> marks(std::string_view text) {
    std::multiset<std::string> out;
    const std::string s(text);
    // Being static, the pattern is compiled once and reused for every text.
    static const std::regex mark(R"(\{\w+\})");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), mark); it != std::sregex_iterator(); ++it) out.insert(it->str());
    return out;
}

// The first language's text is the reference: every other language must be non-empty and carry
// exactly its placeholders.
TEST(SessionMessages, EveryMessageHasEachLanguageWithTheSameValues) {
    for (const session::Message& m : session::messages()) {
        SCOPED_TRACE(std::string(m.key));
        for (std::size_t i = 0; i < std::size(session::kLanguages); ++i) {
            EXPECT_FALSE(m.texts[i].empty()) << session::kLanguages[i].code;
            EXPECT_EQ(marks(m.texts[i]), marks(m.texts[0])) << session::kLanguages[i].code;
        }
    }
}

TEST(SessionMessages, ATextIsFoundByKeyAndLanguageWithItsValuesFilledIn) {
    EXPECT_EQ(session::message("page.saveConfiguration", "de"), "Konfiguration speichern");
    // An unknown language code falls back to the English text rather than to the key.
    EXPECT_EQ(session::message("page.saveConfiguration", "xx"), "Save configuration") << "English for another language";
    EXPECT_EQ(session::message("no.such.key", "de"), "no.such.key") << "a missing message shows its key";
    // Named values replace their placeholders, here giving "12 sur 53" from done=12 and total=53.
    EXPECT_EQ(session::message("connection.uploading", "fr", {{"done", "12"}, {"total", "53"}}), "chargement 12 sur 53");
    EXPECT_EQ(session::message("status.health", "de", {{"health", "Ausfall"}}), "Zustand: Ausfall");
}

}  // namespace
