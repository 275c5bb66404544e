#include "session/VariableWrite.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "hostlib/HartCodec.h"
#include "hostlib/HartErrors.h"
#include "hostlib/HartLink.h"
#include "session/CommandLookup.h"
#include "session/Language.h"

namespace session {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using platform::Variant;

namespace {


// The position of variable `name` in the array that index variable `index` selects from.
std::optional<Int16> positionIn(Host& host, const std::string& index, const std::string& name) {
    host.state().item(index, true);
    auto* variable = host.variable(index);
    auto* type = variable ? state<TypeDescriptorObject>(variable->type) : nullptr;
    auto* array = type ? state<ArrayDefinitionObject>(type->indexedArray) : nullptr;
    auto* list = array ? state<ArrayEntryListObject>(array->elements) : nullptr;
    for (const auto& e : list ? list->items : std::vector<Ptr<ArrayEntry>>{}) {
        auto* entry = state<ArrayEntryObject>(e);
        auto* reference = entry && entry->reference ? state<ItemReferenceObject>(*entry->reference) : nullptr;
        if (reference && reference->name == name) return entry->index;
    }
    return std::nullopt;
}

// The other variables that the write command of `name` carries in its request (units, the other
// texts of a tag command), for a matrix parameter at its own position; empty when no write
// command carries it.
std::vector<std::string> companionsOf(Host& host, const std::string& name) {
    auto computed = [&](const std::string& command) { return inspectCommand(host, command); };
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
            if (std::find(carried.request.begin(), carried.request.end(), name) != carried.request.end())
                return others(carried.request);
            continue;
        }
        const std::optional<Int16> position = positionIn(host, carried.index, name);
        if (!position) continue;
        const Variant before = host.value(carried.index);
        host.setValue(carried.index, Variant(*position));
        std::vector<std::string> request = hart::carriedBy(computed(command)).request;
        host.setValue(carried.index, before);
        std::erase(request, carried.index);
        return others(request);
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
            auto checked = checkEdit(view, input);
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
            readBack();
            out_.message += "; the device now holds " + shown();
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
        try {
            e = link_->write(name_, value);
        } catch (const hart::NotCarriedError&) {
            // A setting of the host itself, which no command of the device carries.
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
                readBack();
                out_.message += std::string(link_ ? "; the device now holds " : "; the host holds ") + shown();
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

    // The variable's value as users see it, "(no value)" when the host has none.
    std::string shown() {
        try {
            VariableView v = computeVariable(host_, name_);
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
        if (out_.deviceCode) out_.message += "; the device answered \"" + languageSection(out_.deviceCode->description, "en") + "\"";
    }

    void refused(const ReportedCode& code) {
        out_.status = WriteStatus::Refused;
        out_.message = "the device refused to write " + name_ + ": response code " + std::to_string(code.code) +
                       (code.description.empty() ? "" : " \"" + languageSection(code.description, "en") + "\"");
        readBack();
        out_.message += "; it holds " + shown();
    }

    void linkFailed(const std::string& what) {
        out_.status = WriteStatus::LinkFailure;
        out_.message = "writing " + name_ + " to the device failed: " + what;
        if (methodsBegan_) host_.setValue(name_, before_);  // the link restores a direct write itself
    }

    // What the device holds now; without a device the host goes back to its previous value.
    void readBack() {
        if (!link_) {
            host_.setValue(name_, before_);
            return;
        }
        try {
            for (const hart::Exchange& e : link_->read(name_)) answered(e);
        } catch (const hart::NotCarriedError&) {
            host_.setValue(name_, before_);
        } catch (const std::exception& e) {
            host_.setValue(name_, before_);
            out_.message += "; reading it back failed: " + std::string(e.what());
        }
    }

    WriteOutcome finish() {
        out_.value = host_.value(name_);
        return std::move(out_);
    }

    Host& host_;
    const std::string& name_;
    const WriteChannel& channel_;
    hart::DeviceLink* link_;
    Variant before_;
    bool methodsBegan_ = false;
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
    return Write(host, name, channel).run(input);
}

}  // namespace session
