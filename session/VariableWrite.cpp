#include "session/VariableWrite.h"

#include "session/DeviceContext.h"
#include "session/UnitConversion.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "wire/HartCodec.h"
#include "wire/HartErrors.h"
#include "wire/HartLink.h"
#include "session/CommandLookup.h"
#include "session/Language.h"
#include "session/WriteAudit.h"

namespace session {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using platform::Variant;

namespace {


// The elements of the array that index variable `index` selects from: position and variable name.
std::vector<std::pair<Int16, std::string>> elementsOf(Host& host, const std::string& index) {
    host.state().item(index, true);
    auto* variable = host.variable(index);
    auto* type = variable ? state<TypeDescriptorObject>(variable->type) : nullptr;
    auto* array = type ? state<ArrayDefinitionObject>(type->indexedArray) : nullptr;
    auto* list = array ? state<ArrayEntryListObject>(array->elements) : nullptr;
    std::vector<std::pair<Int16, std::string>> out;
    for (const auto& e : list ? list->items : std::vector<Ptr<ArrayEntry>>{}) {
        auto* entry = state<ArrayEntryObject>(e);
        auto* reference = entry && entry->reference ? state<ItemReferenceObject>(*entry->reference) : nullptr;
        if (reference) out.emplace_back(entry->index, reference->name);
    }
    return out;
}

// The other variables that the write command of `name` carries in its request (units, the other
// texts of a tag command), for a matrix parameter at its own position and for a unit at the first
// position whose request carries it, as the link writes them; empty when no write command carries it.
std::vector<std::string> companionsOf(Host& host, const std::string& name) {
    auto computed = [&](const std::string& command) { return inspectCommand(host, command); };
    auto has = [&](const std::vector<std::string>& list) { return std::find(list.begin(), list.end(), name) != list.end(); };
    auto others = [&](const std::vector<std::string>& request) {
        std::vector<std::string> out;
        for (const std::string& v : request)
            if (!v.empty() && v != name && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
        return out;
    };
    for (const auto& [number, command] : host.state().commandsByNumber()) {
        const Ptr<CommandDefinition> definition = computed(command);
        auto* object = state<CommandDefinitionObject>(definition);
        if (!object || object->operation != hart::operationWrite) continue;
        const hart::Carried carried = hart::carriedBy(definition);
        if (carried.index.empty()) {
            if (has(carried.request)) return others(carried.request);
            continue;
        }
        if (carried.index == name) continue;
        const auto elements = elementsOf(host, carried.index);
        const Variant before = host.value(carried.index);
        const std::string& commandName = command;  // a lambda cannot capture a structured binding (C++20 in clang 14)
        auto requestAt = [&](Int16 position) {
            host.setValue(carried.index, Variant(position));
            std::vector<std::string> request = hart::carriedBy(computed(commandName)).request;
            std::erase(request, carried.index);
            return request;
        };
        std::optional<std::vector<std::string>> found;
        for (const auto& [position, element] : elements)
            if (!found && element == name) found = requestAt(position);
        for (std::size_t i = 0; !found && i < elements.size(); ++i)
            if (std::vector<std::string> request = requestAt(elements[i].first); has(request)) found = request;
        host.setValue(carried.index, before);
        if (found) return others(*found);
    }
    return {};
}

class Write {
public:
    Write(Host& host, const std::string& name, const WriteChannel& channel)
        : host_(host), name_(name), channel_(channel), link_(channel.link) {}

    WriteOutcome run(const nlohmann::json& input) {
        try {
            if (link_ && channel_.readFirst && !readFirst()) return finish();
            VariableView view = computeVariable(host_, name_);
            auto checked = checkEdit(view, input, channel_.origin);
            if (auto* rejected = std::get_if<Rejection>(&checked)) {
                out_.status = WriteStatus::Rejected;
                out_.rejection = *rejected;
                out_.message = rejected->message;
                return finish();
            }
            before_ = host_.value(name_);
            out_.before = before_;
            const Variant& value = std::get<Variant>(checked);
            view.postEditMethods.empty() ? writeDirectly(value) : writeThroughMethods(view.postEditMethods, value);
        } catch (const hart::CodecError& e) {
            // Nothing was sent: the link builds the whole request before it sends.
            out_.status = WriteStatus::Rejected;
            out_.rejection = Rejection{"request", "the request for " + name_ + " cannot be built: " + e.what()};
            out_.message = out_.rejection->message;
        } catch (const hart::OutcomeUnknownError& e) {
            // The write went out and no well-formed reply came: never sent again, read back instead.
            out_.status = WriteStatus::Unknown;
            out_.message = "no answer to the write of " + name_ + " (" + e.what() + "): it may or may not have been written";
            restoreConverted();
            tellWhatItHolds("; the device now holds ");
        } catch (const hart::FrameError& e) {
            linkFailed(std::string("a malformed reply: ") + e.what());
        } catch (const hart::LinkError& e) {
            linkFailed(e.what());
        }
        return finish();
    }

private:
    // Reads what the device holds for the variable and for the values its write command carries
    // besides it that the host has none of; false when the device refused one of those reads.
    bool readFirst() {
        if (!readFromDevice(name_)) return false;
        // What the check depends on (formats, limits, handling, validity) as the device has it.
        for (const hart::Exchange& e : readContext(host_, *link_, {name_}, readNow_))
            if (channel_.exchanged) channel_.exchanged(e);
        // What the variable's own read did not bring.
        for (const std::string& other : companionsOf(host_, name_))
            if (host_.value(other).isEmpty() && !readFromDevice(other)) return false;
        return true;
    }

    // False when the device refused the read of `variable`.
    bool readFromDevice(const std::string& variable) {
        std::vector<hart::Exchange> exchanges;
        try {
            exchanges = link_->read(variable);
        } catch (const hart::NotCarriedError&) {
            return true;  // written only (a polling address, burst settings): no read carries it
        }
        for (const hart::Exchange& e : exchanges) {
            readNow_.insert(readNow_.end(), e.updated.begin(), e.updated.end());
            ReportedCode code = answered(e);
            if (!code.error) continue;
            out_.status = WriteStatus::Refused;
            out_.deviceCode = code;
            out_.message = "the device refused to read " + variable + " first; nothing was written";
            return false;
        }
        return true;
    }

    void writeDirectly(const Variant& value) {
        if (!link_) {
            host_.setValue(name_, value);
            written();
            return;
        }
        hart::Exchange e;
        keepQuantities(value);
        try {
            e = link_->write(name_, value);
        } catch (const hart::NotCarriedError&) {
            // A setting of the host itself, which no command of the device carries.
            restoreConverted();
            host_.setValue(name_, value);
            out_.hostOnly = true;
            written();
            return;
        }
        ReportedCode code = answered(e);
        if (code.code != 0) out_.deviceCode = code;
        if (code.error) return refused(code);
        written();
    }

    void writeThroughMethods(const std::vector<std::string>& methods, const Variant& value) {
        // The post-edit methods send the edited value as the device expects it.
        host_.setValue(name_, value);
        methodsBegan_ = true;
        for (const std::string& method : methods) {
            out_.postEdit.push_back(channel_.runMethod ? channel_.runMethod(method) : runMethod(host_, method));
            const MethodOutcome& run = out_.postEdit.back();
            if (const ReportedCode* refusal = run.refusal()) {
                out_.deviceCode = *refusal;
                return refused(*refusal);
            }
            if (run.outcome != "finished") {
                out_.status = WriteStatus::Unknown;
                out_.message = "the post-edit method " + method + " of " + name_ + " " + run.outcome +
                               (run.error.empty() ? "" : ": " + run.error) + "; " + name_ + " may not have been written";
                tellWhatItHolds(link_ ? "; the device now holds " : "; the host holds ");
                return;
            }
        }
        written();
    }

    // The meaning of the reply to `e`, which is passed on to the channel.
    ReportedCode answered(const hart::Exchange& e) {
        if (channel_.exchanged) channel_.exchanged(e);
        return meaning(host_, e.command, e.name, e.responseCode);
    }

    // A variable's value as users see it (by default the written one's), "(no value)" when the host has none.
    std::string shown() { return shown(name_); }
    std::string shown(const std::string& variable) {
        try {
            VariableView v = computeVariable(host_, variable);
            if (v.value.isEmpty()) return "(no value)";
            std::string text = shownText(v, "en");
            return text.empty() ? "(no value)" : text;
        } catch (const std::exception&) {
            return "(no value)";
        }
    }

    void written() {
        out_.status = WriteStatus::Written;
        out_.message = out_.hostOnly ? name_ + " is a setting of this host: no command of the device carries it"
                                     : name_ + " written";
        for (const Converted& c : converted_) {
            out_.message += "; " + c.text;
            out_.converted.push_back(c.text);
        }
        if (out_.deviceCode) out_.message += "; the device answered \"" + languageSection(out_.deviceCode->description, "en") + "\"";
    }

    void refused(const ReportedCode& code) {
        out_.status = WriteStatus::Refused;
        out_.message = "the device refused to write " + name_ + ": " + codeText(code);
        // Refused: the device kept its value, which the host holds unless the read-back tells otherwise.
        restoreConverted();
        readBack();
        out_.message += "; it holds " + shown();
    }

    void linkFailed(const std::string& what) {
        out_.status = WriteStatus::LinkFailure;
        out_.message = "writing " + name_ + " to the device failed: " + what;
        restoreConverted();
        if (methodsBegan_) host_.setValue(name_, before_);  // the link restores a direct write itself
    }

    // Reads the variable again (without a device the host goes back to its previous value); false
    // when that failed: the host keeps the value it had, and the message says why.
    bool readBack() {
        if (!link_) {
            host_.setValue(name_, before_);
            return true;
        }
        try {
            for (const hart::Exchange& e : link_->read(name_)) answered(e);
            return true;
        } catch (const hart::NotCarriedError&) {
            host_.setValue(name_, before_);
        } catch (const std::exception& e) {
            host_.setValue(name_, before_);
            out_.message += "; reading it back failed: " + std::string(e.what());
        }
        return false;
    }

    // After a write that may or may not have been carried out: what the device holds now, read
    // back, or that it is not known.
    void tellWhatItHolds(const char* holds) {
        if (readBack()) {
            out_.message += holds + shown();
            return;
        }
        out_.valueKnown = false;
        out_.message += "; what the device holds now is not known";
    }

    WriteOutcome finish() {
        out_.value = host_.value(name_);
        return std::move(out_);
    }

    Host& host_;
    const std::string& name_;
    const WriteChannel& channel_;
    hart::DeviceLink* link_;
    // A unit written in one request with values expressed in it: those go converted into the new
    // unit, so that they keep their quantity (a length stays the same length).
    void keepQuantities(const Variant& unit) {
        if (!before_.isNumeric() || !unit.isNumeric()) return;
        const ReadView view(host_);
        if (!view.isUnitVariable(name_)) return;
        const auto from = static_cast<int>(before_.number()), to = static_cast<int>(unit.number());
        for (const std::string& other : companionsOf(host_, name_)) {
            const Variant held = host_.value(other);
            if (view.unitVariable(other) != name_ || !held.isNumeric()) continue;
            const std::optional<double> value = convertUnit(held.number(), from, to);
            if (!value || *value == held.number()) continue;
            const std::string was = shown(other) + " " + unitText(before_);
            host_.setValue(other, Variant(*value));
            converted_.push_back({other, held, other + " sent in the new unit: " + was + " is " + shown(other) + " " + unitText(unit)});
        }
    }

    void restoreConverted() {
        for (const Converted& c : converted_) host_.setValue(c.variable, c.before);
        converted_.clear();
    }

    // A value of the unit variable as its enumeration shows it.
    std::string unitText(const Variant& unit) {
        VariableView v = computeVariable(host_, name_);
        v.value = unit;
        return shownText(v, "en");
    }

    Variant before_;
    bool methodsBegan_ = false;
    std::vector<std::string> readNow_;  // the values the reads before the write carried
    struct Converted {
        std::string variable;
        Variant before;
        std::string text;  // for the message
    };
    std::vector<Converted> converted_;
    WriteOutcome out_;
};

}  // namespace

std::string_view statusName(WriteStatus status) {
    switch (status) {
        case WriteStatus::Written: return "written";
        case WriteStatus::Refused: return "refused";
        case WriteStatus::Rejected: return "rejected";
        case WriteStatus::Unknown: return "unknown";
        case WriteStatus::LinkFailure: return "link-failure";
    }
    return "unknown";
}

WriteOutcome writeVariable(Host& host, const std::string& name, const nlohmann::json& input, const WriteChannel& channel) {
    if (!host.variable(name)) throw std::out_of_range("no variable named " + name);
    WriteOutcome outcome = Write(host, name, channel).run(input);
    if (channel.audit.trail && channel.link && !outcome.hostOnly && reachedDevice(outcome.status)) {
        const std::string asked = input.is_string() ? input.get<std::string>() : input.dump();
        const std::string device = channel.audit.device.empty() ? auditDevice(host) : channel.audit.device;
        channel.audit.trail->add(writeRecord(host, name, asked, outcome, channel.audit.who, device));
    }
    return outcome;
}

}  // namespace session
