#include "tools/ddhost/serve/ServeLog.h"

#include "session/Language.h"

namespace ddhost::serve {

void Log::add(nlohmann::json entry) {
    std::lock_guard lock(mutex_);
    entry["seq"] = next_++;
    entries_.push_back(std::move(entry));
    if (entries_.size() > capacity_) entries_.pop_front();
}

nlohmann::json Log::since(std::uint64_t since, std::string_view language) const {
    std::lock_guard lock(mutex_);
    nlohmann::json out = nlohmann::json::array();
    for (const nlohmann::json& entry : entries_) {
        if (entry["seq"].get<std::uint64_t>() < since) continue;
        nlohmann::json shown = entry;
        if (auto d = shown.find("description"); d != shown.end() && d->is_string())
            *d = session::languageSection(d->get<std::string>(), language);
        out.push_back(std::move(shown));
    }
    return {{"next", next_}, {"entries", std::move(out)}};
}

}  // namespace ddhost::serve
