// ddhost menu NAME: the menu as an indented tree down to its variables and methods, with labels
// in one language and each variable's current value, unit and validity.
#include <cstdio>
#include <iostream>
#include <map>
#include <set>

#include "tools/ddhost/Language.h"
#include "tools/ddhost/Session.h"

namespace ddhost {

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

constexpr std::string_view languages[] = {"en", "de", "fr", "it", "kt"};

std::string valueText(const Variant& v) {
    switch (v.type()) {
        case platform::VarType::Empty: return "(no value)";
        case platform::VarType::I2: return std::to_string(v.i2());
        case platform::VarType::I4: return std::to_string(v.i4());
        case platform::VarType::R8: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", v.r8());
            return buf;
        }
        case platform::VarType::Bool: return v.boolean() ? "True" : "False";
        case platform::VarType::Bstr: return "\"" + v.text() + "\"";
        case platform::VarType::Unknown: return "(object)";
    }
    return "?";
}

class MenuPrinter {
public:
    MenuPrinter(Host& host, std::string_view language, std::ostream& out)
        : host_(host), language_(language), out_(out) {
        // The unit variable of each dependent variable, from the unit relations.
        for (const Ptr<ItemView>& view : host_.registered()) {
            auto* relation = dynamic_cast<UnitRelationDefinitionObject*>(view.get());
            if (!relation || !computed(nameOf(relation->reference))) continue;
            if (!relation->unitVariable || !*relation->unitVariable) continue;
            std::string unitVariable = nameOf(*relation->unitVariable);
            if (auto* dependents = state<RelationItemListObject>(relation->dependents)) {
                for (const auto& ref : dependents->items) unitOf_.try_emplace(nameOf(ref), unitVariable);
            }
        }
    }

    void menu(const std::string& name, int depth) {
        auto* menu = host_.object<MenuDefinitionObject>(name);
        if (!menu) {
            out_ << indent(depth) << "[" << name << "] (not a menu)\n";
            return;
        }
        if (std::find(path_.begin(), path_.end(), name) != path_.end()) {
            out_ << indent(depth) << label(menu->label) << "[" << name << "] (cycle)\n";
            return;
        }
        if (!computed(name)) {
            out_ << indent(depth) << "[" << name << "]" << errorText(name) << "\n";
            return;
        }
        out_ << indent(depth) << label(menu->label) << "[" << name << "]\n";
        path_.push_back(name);
        if (auto* items = state<MenuItemListObject>(menu->items)) {
            for (const auto& entry : items->items) this->entry(*state<MenuItemObject>(entry), depth + 1);
        }
        path_.pop_back();
    }

private:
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

    void variable(const std::string& name, int depth) {
        auto* v = host_.variable(name);
        std::string line = indent(depth);
        if (!v) {
            out_ << line << "[" << name << "] (not a variable)\n";
            return;
        }
        if (!computed(name)) {
            out_ << line << "[" << name << "]" << errorText(name) << "\n";
            return;
        }
        line += label(v->label) + "[" + name + "] = " + valueText(v->value);
        if (std::string shown = enumText(*v, v->value); !shown.empty()) line += " \"" + shown + "\"";
        if (std::string unit = unitText(name, *v); !unit.empty()) line += " " + unit;
        try {
            Text n = name;
            Ptr<VariableDefinition> obj = host_.item(name).as<VariableDefinition>();
            if (!host_.model()->ComputeVarValidity(host_.kernel(), host_.componentModel(), n, obj)) line += " (invalid)";
        } catch (const std::exception& e) {
            line += " (validity: error: " + std::string(e.what()) + ")";
            std::cerr << "ddhost: warning: the validity of " << name << " failed: " << e.what() << "\n";
        }
        out_ << line << "\n";
    }

    void method(const std::string& name, int depth) {
        auto* m = host_.object<MethodDefinitionObject>(name);
        std::string line = indent(depth);
        if (!m) {
            out_ << line << "[" << name << "] (not a method)\n";
            return;
        }
        if (!computed(name)) {
            out_ << line << "[" << name << "]" << errorText(name) << "\n";
            return;
        }
        out_ << line << label(m->label) << "[" << name << "] (method)\n";
    }

    // The description of `value` in the enumeration of variable `v`, in the chosen language; empty when none.
    std::string enumText(const VariableDefinitionObject& v, const Variant& value) const {
        auto* type = state<TypeDescriptorObject>(v.type);
        if (!type || !value.isNumeric() || type->enumValues.empty()) return {};
        for (const auto& [code, entry] : type->enumValues) {
            auto* e = state<EnumValueObject>(entry);
            if (code == value.number() && e && e->description) return languageSection(*e->description, language_);
        }
        return {};
    }

    // The unit of variable `name`: its unit variable's current value as that variable describes it,
    // else its constant unit.
    std::string unitText(const std::string& name, const VariableDefinitionObject& v) {
        auto unit = unitOf_.find(name);
        if (unit == unitOf_.end()) return v.constantUnit ? languageSection(*v.constantUnit, language_) : std::string();
        auto* u = host_.variable(unit->second);
        if (!u || !computed(unit->second) || u->value.isEmpty()) return {};
        std::string shown = enumText(*u, u->value);
        return shown.empty() ? "(unit " + valueText(u->value) + ")" : shown;
    }

    std::string label(const std::optional<Text>& text) const {
        if (!text) return {};
        std::string shown = languageSection(*text, language_);
        return shown.empty() ? shown : shown + " ";
    }

    // Computes item `name` once for this tree; false (with a warning) when the computation failed.
    bool computed(const std::string& name) {
        if (done_.insert(name).second) {
            try {
                host_.compute(name);
            } catch (const std::exception& e) {
                errors_[name] = e.what();
                std::cerr << "ddhost: warning: computing " << name << " failed: " << e.what() << "\n";
            }
        }
        return !errors_.contains(name);
    }

    std::string errorText(const std::string& name) const { return " (error: " + errors_.at(name) + ")"; }

    static std::string indent(int depth) { return std::string(static_cast<std::size_t>(depth) * 2, ' '); }

    static std::string nameOf(const Ptr<ItemReference>& ref) {
        auto* r = state<ItemReferenceObject>(ref);
        return r ? r->name : std::string();
    }

    Host& host_;
    std::string language_;
    std::ostream& out_;
    std::vector<std::string> path_;
    std::set<std::string> done_;
    std::map<std::string, std::string> errors_;
    std::map<std::string, std::string> unitOf_;
};

}  // namespace

int runMenu(Context& context, const Args& args) {
    SessionOptions options;
    std::optional<std::string> name;
    std::string language = "en";
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (options.take(args, at)) continue;
        if (auto value = optionValue(args, at, "--lang")) {
            if (std::find(std::begin(languages), std::end(languages), *value) == std::end(languages)) {
                throw Failure(ExitUsage, "menu: --lang " + *value + ": expected en, de, fr, it or kt");
            }
            language = *value;
        } else if (args[at].starts_with("-")) {
            throw Failure(ExitUsage, "menu: unknown option " + args[at]);
        } else if (name) {
            throw Failure(ExitUsage, "menu: unexpected argument " + args[at]);
        } else {
            name = args[at];
        }
    }
    if (!name) throw Failure(ExitUsage, "menu: no menu name given");

    Session session(context, options);
    Host& host = session.host();
    host.record(false);
    if (!host.object<MenuDefinitionObject>(*name)) throw Failure(ExitUsage, "menu: no menu named " + *name);
    MenuPrinter(host, language, context.out).menu(*name, 0);
    session.reportDiagnostics();
    return ExitOk;
}

}  // namespace ddhost
