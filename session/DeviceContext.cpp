#include "session/DeviceContext.h"

#include <algorithm>
#include <optional>
#include <set>

namespace session {

using namespace QBXHartComps;
namespace hart = QBXHartComps::hart;

namespace {

// The variables the component looks up while `host` computes `names`.
std::set<std::string> variablesLookedUp(memory::Host& host, const std::vector<std::string>& names) {
    memory::HostState& state = host.state();
    const bool recording = state.recording;
    const std::size_t recorded = state.calls.size();
    state.recording = true;
    std::set<std::string> out;
    try {
        for (const std::string& name : names) computeVariable(host, name);
    } catch (...) {
        state.calls.resize(recorded);
        state.recording = recording;
        throw;
    }
    for (std::size_t i = recorded; i < state.calls.size(); ++i) {
        const memory::Call& call = state.calls[i];
        if (call.member == "Kernel.GetVariable" && !call.args.empty() && call.args[0].type() == platform::VarType::Bstr)
            out.insert(call.args[0].text());
    }
    state.calls.resize(recorded);
    state.recording = recording;
    return out;
}

}  // namespace

std::vector<std::string> ruleInputs(memory::Host& host, const ReadView& view, const std::vector<std::string>& names) {
    std::set<std::string> found = variablesLookedUp(host, names);
    for (const std::string& name : names) {
        if (std::string unit = view.unitVariable(name); !unit.empty()) found.insert(unit);
    }
    for (const std::string& name : names) found.erase(name);
    return {found.begin(), found.end()};
}

std::vector<hart::Exchange> readContext(memory::Host& host, hart::DeviceLink& link, const std::vector<std::string>& names,
                                        const std::vector<std::string>& known) {
    const ReadView view(host);
    std::vector<hart::Exchange> out;
    std::set<std::string> read(known.begin(), known.end());  // asked for, or carried by a reply
    std::optional<hart::UploadPlan> plan;
    std::vector<std::string> asked = names;
    for (;;) {
        std::vector<std::string> wanted;
        for (const std::string& input : ruleInputs(host, view, asked))
            if (!read.contains(input)) wanted.push_back(input);
        if (wanted.empty()) return out;
        if (!plan) plan = link.planUpload();
        // The cover search of the upload, for the wanted values only: every other value counts as known.
        std::vector<std::string> notWanted;
        for (const hart::UploadRead& offer : plan->offered)
            for (const std::string& value : offer.carries)
                if (std::find(wanted.begin(), wanted.end(), value) == wanted.end()) notWanted.push_back(value);
        for (std::size_t at : hart::cheapestCover(plan->offered, notWanted)) {
            const hart::UploadRead& offer = plan->offered[at];
            if (!offer.index.empty()) host.setValue(offer.index, platform::Variant(offer.position));
            out.push_back(link.send(offer.command));
            read.insert(out.back().updated.begin(), out.back().updated.end());
        }
        // What no plain read carries: an element of an indexed array (`format`), a value no read carries.
        for (const std::string& input : wanted) {
            if (read.contains(input)) continue;
            read.insert(input);
            try {
                for (hart::Exchange& e : link.read(input)) {
                    read.insert(e.updated.begin(), e.updated.end());
                    out.push_back(std::move(e));
                }
            } catch (const hart::NotCarriedError&) {
                // The host's own setting, or written only: the component's value is all there is.
            }
        }
        asked.insert(asked.end(), wanted.begin(), wanted.end());
    }
}

}  // namespace session
