#pragma once
// The host's own words in every language of the description (the description's texts stay in
// the component): the page's, the status's and the command line's, one row per message with its
// text in each language of kLanguages, "{name}" where a value goes.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "session/Language.h"

namespace session {

struct Message {
    std::string_view key;
    std::string_view texts[std::size(kLanguages)];
};

// Every message, sorted by key.
std::span<const Message> messages();

// The text of `key` in `language` (English for a language not in kLanguages); `key` itself when
// there is no such message, so that a missing one shows rather than vanishes.
std::string_view message(std::string_view key, std::string_view language);
// The same with each "{name}" replaced by its value.
std::string message(std::string_view key, std::string_view language,
                    std::initializer_list<std::pair<std::string_view, std::string>> values);

}  // namespace session
