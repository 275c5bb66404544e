#pragma once
// The languages of the component's texts, and one language out of a multi-language text: "|xx|"
// starts the section of language xx; the text before the first marker is the default text.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>

namespace session {

// A language of the component's texts: its code and its name written in itself, as users choose
// it. "kt" is Japanese written in Latin letters, kana by kana.
struct Language {
    std::string_view code, name;
};
inline constexpr Language kLanguages[] = {
    {"en", "English"}, {"de", "Deutsch"}, {"fr", "Français"}, {"it", "Italiano"},
    {"kt", "Nihongo, Japanese in Latin letters"},
};

inline bool isLanguage(std::string_view code) {
    return std::any_of(std::begin(kLanguages), std::end(kLanguages), [&](const Language& l) { return l.code == code; });
}

// The languages for a message that names them: "en (English), de (Deutsch), ... or kt (...)".
inline std::string languageChoices() {
    std::string out;
    for (std::size_t i = 0; i < std::size(kLanguages); ++i) {
        if (i > 0) out += i + 1 == std::size(kLanguages) ? " or " : ", ";
        out.append(kLanguages[i].code).append(" (").append(kLanguages[i].name).append(")");
    }
    return out;
}

namespace detail {

inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline bool markerAt(std::string_view text, std::size_t at) {
    return at + 4 <= text.size() && text[at] == '|' && isLetter(text[at + 1]) && isLetter(text[at + 2]) &&
           text[at + 3] == '|';
}

inline std::string trimBlanks(std::string_view s) {
    std::size_t from = s.find_first_not_of(' ');
    if (from == std::string_view::npos) return {};
    return std::string(s.substr(from, s.find_last_not_of(' ') - from + 1));
}

}  // namespace detail

// The section of `language` ("en", "de", ...) with its padding blanks trimmed; where the text has
// no such section, the default text, or the "en" section when there is no default text. A "kt"
// section is shown without the ".b." and ".e." marks around the runs written as they are.
inline std::string languageSection(std::string_view text, std::string_view language) {
    std::string defaultText;
    std::map<std::string, std::string, std::less<>> sections;
    std::size_t at = 0;
    while (at < text.size() && !detail::markerAt(text, at)) ++at;
    defaultText = detail::trimBlanks(text.substr(0, at));
    while (at < text.size()) {
        std::string code(text.substr(at + 1, 2));
        std::size_t from = at + 4;
        at = from;
        while (at < text.size() && !detail::markerAt(text, at)) ++at;
        sections.try_emplace(code, detail::trimBlanks(text.substr(from, at - from)));
    }
    auto section = sections.find(language);
    if (section == sections.end()) {
        if (!defaultText.empty() || !sections.contains("en")) return defaultText;
        return sections.at("en");
    }
    std::string shown = section->second;
    if (language == "kt") {
        for (std::string_view mark : {".b.", ".e."}) {
            for (std::size_t p = shown.find(mark); p != std::string::npos; p = shown.find(mark, p)) shown.erase(p, 3);
        }
    }
    return shown;
}

}  // namespace session
