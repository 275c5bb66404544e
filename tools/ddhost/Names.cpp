/*
 * Lists registered item names by kind and suggests names a user probably meant. closeNames first
 * returns case-only matches. Failing those, it ranks near misses by edit distance, then names
 * containing the input, and keeps three. unknownName feeds it every item of one kind and phrases
 * the result.
 */
#include "tools/ddhost/Names.h"

#include <algorithm>
#include <cctype>

namespace ddhost {

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

std::string lowered(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Levenshtein distance, one row at a time.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // diagonal holds the previous row's value at j-1, and above saves the old row[j] for the
        // next step. "cat" against "cut" ends at 1.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            // Deletion, insertion, or substitution, with substitution free when the characters
            // match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::vector<std::string> itemNames(const Host& host, Int32 kind) {
    std::vector<std::string> names;
    for (const auto& view : host.registered()) {
        // Views that are not Registered items, or have no reference, are skipped.
        auto* item = dynamic_cast<Registered*>(view.get());
        if (!item || !item->reference) continue;
        auto* ref = state<ItemReferenceObject>(item->reference);
        if (ref && ref->kind == kind) names.push_back(ref->name);
    }
    return names;
}

std::vector<std::string> closeNames(std::string_view name, const std::vector<std::string>& candidates) {
    const std::string wanted = lowered(name);
    std::vector<std::string> sameButCase;
    for (const std::string& c : candidates)
        if (lowered(c) == wanted) sameButCase.push_back(c);
    // Case-only matches are returned alone, in candidate order, and are not cut to three.
    if (!sameButCase.empty()) return sameButCase;
    // A typo or two in a short name, a few more in a long one.
    const std::size_t allowed = std::max<std::size_t>(2, wanted.size() / 4);
    std::vector<std::pair<std::size_t, std::string>> close;
    for (const std::string& c : candidates) {
        const std::string candidate = lowered(c);
        std::size_t d = editDistance(wanted, candidate);
        // A distance equal to the longer length means nothing was shared: "ab" against "xy" is 2
        // and is rejected.
        if (d <= allowed && d < std::max(wanted.size(), candidate.size())) {
            close.emplace_back(d, c);
        } else if (wanted.size() >= 4 && candidate.find(wanted) != std::string::npos) {
            close.emplace_back(allowed + 1, c);  // a part of the name: after the near misses
        }
    }
    // Stable sort keeps registration order among equal distances.
    std::stable_sort(close.begin(), close.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < close.size() && i < 3; ++i) out.push_back(close[i].second);
    return out;
}

std::string unknownName(const Host& host, Int32 kind, std::string_view what, std::string_view name) {
    std::string message = "no " + std::string(what) + " named " + std::string(name);
    std::vector<std::string> close = closeNames(name, itemNames(host, kind));
    if (close.empty()) return message;
    message += " (did you mean ";
    for (std::size_t i = 0; i < close.size(); ++i) {
        // Three names read "A, B or C"; two read "A or B".
        if (i > 0) message += i + 1 == close.size() ? " or " : ", ";
        message += close[i];
    }
    return message + "?)";
}

}  // namespace ddhost
