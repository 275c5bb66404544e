/*
 * Trims each entry to bounded size before storing it, and later hands back the entries from a
 * sequence number on, with their descriptions turned into one language. Trimming in add() happens
 * before the mutex is taken, so only the append and the eviction hold it. since() works on copies,
 * so the stored entries keep every language section.
 */
#include "tools/ddhost/serve/ServeLog.h"

#include "session/Language.h"

namespace ddhost::serve {

namespace {

// The first `bytes` of `text` or fewer, ending on a whole UTF-8 character.
std::string cut(const std::string& text, std::size_t bytes) {
    // A text within the limit comes back whole, with no ellipsis.
    if (text.size() <= bytes) return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes) + "…";
}

}  // namespace

void Log::add(nlohmann::json entry) {
    if (auto value = entry.find("value"); value != entry.end()) {
        // Measured as compact JSON with invalid UTF-8 replaced, so a string value counts its
        // quotes too.
        std::string shown = value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (shown.size() > kExcerptBytes) *value = {{"excerpt", cut(shown, kExcerptBytes)}, {"bytes", shown.size()}};
    }
    for (auto field = entry.begin(); field != entry.end(); ++field) {
        // Only top-level string fields are cut; "description" stays whole because since() picks a
        // language section from it.
        if (field.key() != "description" && field->is_string() && field->get_ref<const std::string&>().size() > kLongestText)
            *field = cut(field->get<std::string>(), kLongestText);
    }
    std::lock_guard lock(mutex_);
    entry["seq"] = next_++;
    entries_.push_back(std::move(entry));
    // Each add appends one entry, so one removal keeps the deque at no more than capacity_.
    if (entries_.size() > capacity_) entries_.pop_front();
}

nlohmann::json Log::since(std::uint64_t since, std::string_view language) const {
    std::lock_guard lock(mutex_);
    nlohmann::json out = nlohmann::json::array();
    for (const nlohmann::json& entry : entries_) {
        // A `since` of 0 or 1 returns every entry held; the reply's "next" is the value to ask
        // with next time.
        if (entry["seq"].get<std::uint64_t>() < since) continue;
        nlohmann::json shown = entry;
        if (auto d = shown.find("description"); d != shown.end() && d->is_string())
            *d = session::languageSection(d->get<std::string>(), language);
        out.push_back(std::move(shown));
    }
    return {{"next", next_}, {"entries", std::move(out)}};
}

}  // namespace ddhost::serve
