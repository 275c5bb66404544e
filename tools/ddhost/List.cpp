// ddhost list [menus|variables|methods|commands]: the names of the component's items of one kind,
// or of all four, each with its label in one language; commands with their numbers.
#include <algorithm>
#include <iostream>

#include "session/Messages.h"
#include "tools/ddhost/Names.h"
#include "tools/ddhost/Session.h"
#include "tools/ddhost/Values.h"

namespace ddhost {

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

// Pairs the word typed after list with the item kind it selects; the table's order is also the
// order of the sections when no kind is given.
struct Kind {
    std::string_view name;
    Int32 kind;
};

constexpr Kind kinds[] = {
    {"menus", KindMenu}, {"variables", KindVariable}, {"methods", KindMethod}, {"commands", KindCommand}};

// The label of a menu, variable or method looked up by name; commands have no label here, so
// KindCommand and any other kind give an empty result.
std::optional<Text> labelOf(Host& host, const std::string& name, Int32 kind) {
    switch (kind) {
        case KindMenu: return host.object<MenuDefinitionObject>(name)->label;
        case KindVariable: return host.variable(name)->label;
        case KindMethod: return host.object<MethodDefinitionObject>(name)->label;
        default: return std::nullopt;
    }
}

// Writes one section: a heading in the chosen language, then one line per item.
void listKind(Host& host, const Kind& kind, ValueFormatter& show, std::string_view language, std::ostream& out) {
    out << session::message("list." + std::string(kind.name), language) << ":\n";
    if (kind.kind == KindCommand) {
        // Commands are listed by number, right-aligned in five columns: 48 prints as three spaces
        // and "48", while a number of five or more digits gets no padding.
        for (const auto& [number, name] : host.state().commandsByNumber()) {
            std::string shown = std::to_string(number);
            out << std::string(5 - std::min<std::size_t>(shown.size(), 5), ' ') << shown << "  " << name << "\n";
        }
        return;
    }
    // Names are padded to the longest one plus two spaces, so the labels start in one column: with
    // the names "a" and "abc", the label after "a" follows four spaces.
    std::vector<std::string> names = itemNames(host, kind.kind);
    std::size_t width = 0;
    for (const std::string& name : names) width = std::max(width, name.size());
    for (const std::string& name : names) {
        // An item that show.computed rejects gets no label, and its line ends right after the
        // name; a non-empty label is printed without its final character.
        std::string label = show.computed(name) ? show.label(labelOf(host, name, kind.kind)) : std::string();
        out << "  " << name;
        if (!label.empty()) out << std::string(width - name.size() + 2, ' ') << label.substr(0, label.size() - 1);
        out << "\n";
    }
}

}  // namespace

int runList(Context& context, const Args& args) {
    std::optional<std::string> what;
    std::string language = "en";
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (auto value = optionValue(args, at, "--lang")) {
            language = checkedLanguage("list", *value);
        } else if (args[at].starts_with("-")) {
            throw Failure(ExitUsage, "list: unknown option " + args[at]);
        } else if (what) {
            throw Failure(ExitUsage, "list: unexpected argument " + args[at]);
        } else {
            what = args[at];
        }
    }
    // Points into kinds, so the section loop below compares addresses; null means every kind is
    // listed.
    const Kind* only = nullptr;
    if (what) {
        auto found = std::find_if(std::begin(kinds), std::end(kinds), [&](const Kind& k) { return k.name == *what; });
        if (found == std::end(kinds)) throw Failure(ExitUsage, "list: " + *what + ": expected menus, variables, methods or commands");
        only = found;
    }

    Session session(context, {});
    Host& host = session.host();
    host.record(false);
    ValueFormatter show(host, language);
    bool first = true;
    for (const Kind& kind : kinds) {
        if (only && only != &kind) continue;
        // A blank line goes between sections, but none goes before the first.
        if (!first) context.out << "\n";
        first = false;
        listKind(host, kind, show, language, context.out);
    }
    return ExitOk;
}

}  // namespace ddhost
