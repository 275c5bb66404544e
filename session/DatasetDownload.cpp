/*
 * Checks a dataset file's identity against a device, plans a download, writes its steps, and
 * tallies and compares what is left. planDownload works in the file's context host: it asks
 * refusedValues first, which applies the dataset to that host, and stops on any refusal. Otherwise
 * it walks the configuration variables in download order twice, first noting which unit variables
 * change and then building the steps. writeSteps sends those steps to the device host.
 * tallyDownload counts the outcomes, and remainingDifferences compares the file with the device's
 * dataset.
 */
#include "session/DatasetDownload.h"

#include <algorithm>
#include <set>

#include "session/Language.h"
#include "session/ReadView.h"
#include "session/TextEscape.h"

namespace session {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

namespace {

std::string numberText(const std::optional<int>& n) { return n ? std::to_string(*n) : std::string("(none)"); }

}  // namespace

IdentityCheck compareIdentity(const DatasetDevice& file, const DatasetDevice& device) {
    IdentityCheck out;
    // Keeps the highest verdict seen, by the enum's declaration order (Same, Noted, OtherDevice,
    // Refused); a tag difference (Noted) followed by a device id difference (OtherDevice) ends as
    // OtherDevice.
    auto worse = [&](IdentityVerdict v) {
        if (static_cast<int>(v) > static_cast<int>(out.verdict)) out.verdict = v;
    };
    auto differs = [&](const std::string& what, const std::string& inFile, const std::string& onDevice, IdentityVerdict v) {
        out.differences.push_back(what + " " + escapeControls(inFile) + " in the file, " + escapeControls(onDevice) +
                                  " on the device");
        worse(v);
    };
    auto number = [&](const char* what, const std::optional<int>& f, const std::optional<int>& d, IdentityVerdict v) {
        // A number is compared only when both sides have one, so an offline file without identity
        // numbers never differs here.
        if (f && d && *f != *d) differs(what, numberText(f), numberText(d), v);
    };
    number("manufacturer", file.manufacturerId, device.manufacturerId, IdentityVerdict::Refused);
    number("device type", file.deviceType, device.deviceType, IdentityVerdict::Refused);
    number("device revision", file.deviceRevision, device.deviceRevision, IdentityVerdict::Noted);
    // An empty device id in the file names no device, so it is not compared.
    if (!file.deviceId.empty() && file.deviceId != device.deviceId)
        differs("device id", file.deviceId, device.deviceId, IdentityVerdict::OtherDevice);
    if (!file.tag.empty() && file.tag != device.tag) differs("tag", file.tag, device.tag, IdentityVerdict::Noted);
    return out;
}

DownloadPlan planDownload(Host& fileContext, const Dataset& wanted, const Dataset& device, std::string_view language) {
    DownloadPlan plan;
    plan.refused = refusedValues(fileContext, wanted);
    // A refusal ends the plan with no steps, skipped or unchanged count; fileContext already holds
    // the file's values.
    if (!plan.refused.empty()) return plan;
    const std::vector<ConfigurationVariable> order = configurationVariables(fileContext);
    Paused quiet(fileContext.state());
    ReadView view(fileContext);
    auto valueOf = [](const Dataset& d, const std::string& name) -> const DatasetValue* {
        auto it = d.configuration.find(name);
        // A null value counts as no value, the same as a missing entry.
        return it == d.configuration.end() || it->second.value.is_null() ? nullptr : &it->second;
    };
    // A unit the download changes: the device converts what it stores in it, or keeps the number
    // and changes its meaning; either way every value in it is written after it.
    std::set<std::string> changedUnits;
    // A separate pass, so every changed unit is known before any value stored in it is looked at.
    for (const ConfigurationVariable& c : order) {
        const DatasetValue* w = valueOf(wanted, c.name);
        const DatasetValue* now = valueOf(device, c.name);
        if (w && view.isUnitVariable(c.name) && (!now || !sameValue(w->value, now->value))) changedUnits.insert(c.name);
    }
    for (const ConfigurationVariable& c : order) {
        const DatasetValue* w = valueOf(wanted, c.name);
        if (!w) continue;
        VariableView v = computeVariable(fileContext, c.name);
        // The host now holds the file's values, so validity and writability are judged in the
        // file's context.
        if (!v.valid || !v.writable) {
            plan.skipped.push_back(c.name);
            continue;
        }
        const DatasetValue* now = valueOf(device, c.name);
        const std::string unit = view.unitVariable(c.name);
        const bool differs = !now || !sameValue(w->value, now->value);
        // A value equal on both sides is still planned when its unit variable changes, and
        // unitChangedBy then names that unit; a value that differs itself gets an empty
        // unitChangedBy.
        if (!differs && !changedUnits.contains(unit)) {
            ++plan.unchanged;
            continue;
        }
        const std::string label = languageSection(v.label, language);
        DownloadStep step{c, label.empty() ? c.name : label, now ? *now : DatasetValue{}, *w,
                          differs ? std::string() : unit};
        // The file's value as the component shows it in the file's context, never the file's text.
        step.wanted.value = fileInput(v, w->value);
        step.wanted.text = shownText(v, language);
        step.wanted.unit = view.unit(v, language);
        plan.steps.push_back(std::move(step));
    }
    return plan;
}

bool stepDone(const StepOutcome& outcome) {
    return outcome.outcome.status == WriteStatus::Written && outcome.readBackEqual;
}

DownloadTally tallyDownload(const std::vector<DownloadStep>& steps, const std::vector<StepOutcome>& outcomes) {
    DownloadTally t;
    for (const StepOutcome& o : outcomes) {
        if (stepDone(o)) ++t.written;
        else if (o.outcome.status == WriteStatus::Refused || o.outcome.status == WriteStatus::Rejected) ++t.refused;
        else ++t.failed;
    }
    // Steps past the last outcome were never tried: with 5 steps and a stop after the 2nd, there
    // are 2 outcomes and notSent is 3.
    t.notSent = steps.size() - outcomes.size();
    for (const DownloadStep& s : steps) {
        // Outcomes are matched to steps by address, so `steps` must be the very vector writeSteps
        // was given.
        const bool done = std::any_of(outcomes.begin(), outcomes.end(), [&](const StepOutcome& o) { return o.step == &s && stepDone(o); });
        (done ? t.done : t.open).push_back(s.variable.name);
    }
    return t;
}

std::vector<StepOutcome> writeSteps(Host& deviceHost, const std::vector<DownloadStep>& steps, const WriteChannel& channel,
                                    bool keepGoing, const std::function<void(const StepOutcome&)>& written) {
    std::vector<StepOutcome> out;
    for (const DownloadStep& step : steps) {
        WriteChannel stepChannel = channel;
        // Each step's origin tells the write whether the file's value was one a device held.
        stepChannel.origin = heldByDevice(step.wanted);
        StepOutcome o{&step, writeVariable(deviceHost, step.variable.name, step.wanted.value, stepChannel), false};
        // What the device answered with (its reply, or the read-back after a refusal) against the file.
        o.readBackEqual = sameValue(valueJson(o.outcome.value), step.wanted.value);
        out.push_back(o);
        if (written) written(out.back());
        // The callback runs before this check, so the caller also sees the step that stops the
        // download.
        if (!stepDone(out.back()) && !keepGoing) break;
    }
    return out;
}

std::vector<DatasetDifference> remainingDifferences(const Dataset& wanted, const Dataset& device,
                                                    const std::vector<std::string>& skipped) {
    Dataset given = wanted;
    // Values the file leaves null and skipped variables are dropped before comparing.
    std::erase_if(given.configuration, [&](const auto& entry) {
        return entry.second.value.is_null() || std::find(skipped.begin(), skipped.end(), entry.first) != skipped.end();
    });
    std::vector<DatasetDifference> out = compareDatasets(given, device);
    // Drops the entries where the file has no value.
    std::erase_if(out, [](const DatasetDifference& d) { return !d.left; });  // only what the file gives
    return out;
}

}  // namespace session
