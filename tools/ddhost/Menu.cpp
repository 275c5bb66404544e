// ddhost menu NAME: the menu as an indented tree down to its variables and methods, with labels
// in one language and each variable's current value, unit and validity. With --device the values
// are the device's: an upload comes first.
#include <algorithm>
#include <iostream>

#include "session/Messages.h"
#include "tools/ddhost/Device.h"
#include "tools/ddhost/Names.h"
#include "tools/ddhost/Session.h"
#include "tools/ddhost/Values.h"

namespace ddhost {

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

// Prints a menu tree recursively. path_ holds the menus on the way from the starting menu to the
// one being printed, so a menu that leads back to itself stops instead of recursing forever.
class MenuPrinter {
public:
    MenuPrinter(Host& host, std::string_view language, std::ostream& out)
        : host_(host), show_(host, language), language_(language), out_(out) {}

    // The checks run in a fixed order: not a menu, then cycle, then failed computation. Only a
    // menu passing all three prints its label line and its entries one level deeper.
    void menu(const std::string& name, int depth) {
        auto* menu = host_.object<MenuDefinitionObject>(name);
        if (!menu) {
            out_ << indent(depth) << "[" << name << "] (not a menu)\n";
            return;
        }
        // Only the current path counts. A menu reached through two different branches is printed
        // in full both times, while a menu that lists itself, directly or through submenus, prints
        // "(cycle)" once.
        if (std::find(path_.begin(), path_.end(), name) != path_.end()) {
            out_ << indent(depth) << show_.label(menu->label) << "[" << name << "] (cycle)\n";
            return;
        }
        // A menu whose computation fails shows its name and error text and none of its entries.
        if (!show_.computed(name)) {
            out_ << indent(depth) << "[" << name << "]" << show_.errorText(name) << "\n";
            return;
        }
        out_ << indent(depth) << show_.label(menu->label) << "[" << name << "]\n";
        // Pushed before the entries and popped after them, so path_ mirrors the recursion stack.
        path_.push_back(name);
        if (auto* items = state<MenuItemListObject>(menu->items)) {
            for (const auto& entry : items->items) this->entry(*state<MenuItemObject>(entry), depth + 1);
        }
        path_.pop_back();
    }

private:
    // An item with no reference, or an empty one, prints "(unresolved)". A name the host does not
    // know prints "(no such item)". Other kinds print their numeric kind.
    void entry(const MenuItemObject& item, int depth) {
        if (!item.reference || !*item.reference) {
            out_ << indent(depth) << "(unresolved)\n";
            return;
        }
        auto* ref = state<ItemReferenceObject>(*item.reference);
        const std::string& name = ref->name;
        if (!host_.item(name)) {
            out_ << indent(depth) << "[" << name << "] (no such item)\n";
            return;
        }
        switch (ref->kind) {
            case KindMenu: menu(name, depth); return;
            case KindVariable: variable(name, depth); return;
            case KindMethod: method(name, depth); return;
            default: out_ << indent(depth) << "[" << name << "] (kind " << ref->kind << ")\n";
        }
    }

    void variable(const std::string& name, int depth) { out_ << indent(depth) << show_.variableLine(name, true) << "\n"; }

    // Methods are listed, not run. A method whose computation fails shows its error text instead
    // of its label.
    void method(const std::string& name, int depth) {
        auto* m = host_.object<MethodDefinitionObject>(name);
        std::string line = indent(depth);
        if (!m) {
            out_ << line << "[" << name << "] (not a method)\n";
            return;
        }
        if (!show_.computed(name)) {
            out_ << line << "[" << name << "]" << show_.errorText(name) << "\n";
            return;
        }
        out_ << line << show_.label(m->label) << "[" << name << "] (" << session::message("menu.method", language_) << ")\n";
    }

    // Two spaces per level: depth 3 gives six spaces.
    static std::string indent(int depth) { return std::string(static_cast<std::size_t>(depth) * 2, ' '); }

    Host& host_;
    ValueFormatter show_;
    std::string language_;
    std::ostream& out_;
    std::vector<std::string> path_;
};

}  // namespace

int runMenu(Context& context, const Args& args) {
    SessionOptions options;
    std::optional<std::string> name;
    std::string language = "en";
    // Session options are offered each argument first. Then --lang is tried, then any other dash
    // argument is refused. The first plain argument is the menu name, and a second one is an
    // error.
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (options.take(args, at)) continue;
        if (auto value = optionValue(args, at, "--lang")) {
            language = checkedLanguage("menu", *value);
        } else if (args[at].starts_with("-")) {
            throw Failure(ExitUsage, "menu: unknown option " + args[at]);
        } else if (name) {
            throw Failure(ExitUsage, "menu: unexpected argument " + args[at]);
        } else {
            name = args[at];
        }
    }
    if (!name) throw Failure(ExitUsage, "menu: no menu name given");

    // --set values would be overwritten by the upload, so they are refused together with --device.
    if (context.device && !options.values.empty()) {
        throw Failure(ExitUsage, "menu: --set gives values to the simulated host; with --device the values are the device's");
    }

    Session session(context, options);
    Host& host = session.host();
    host.record(false);
    // The name is checked before any device connection, so a typo costs no traffic and gets
    // close-name suggestions.
    if (!host.object<MenuDefinitionObject>(*name)) throw Failure(ExitUsage, "menu: " + unknownName(host, KindMenu, "menu", *name));
    std::optional<DeviceConnection> device;
    if (context.device) {
        device.emplace(context, session);
        // With a device, the upload runs before printing so the values shown are the device's.
        if (auto failure = device->attempt("menu", [&] { device->link().upload(); })) throw *failure;
    }
    MenuPrinter(host, language, context.out).menu(*name, 0);
    // Diagnostics come after the whole tree.
    session.reportDiagnostics();
    return ExitOk;
}

}  // namespace ddhost
