#pragma once
// A dataset file sent to a device so that the device ends equal to the file: whose file it is
// (the identity it was saved from against the device's), a plan made in the file's own context
// (its values decide limits, formats and validity), units first and then every value stored in
// a unit that changes, each write read back, and a closing compare of the whole configuration.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/Dataset.h"
#include "session/VariableWrite.h"

namespace session {

// How the device a file was saved from compares with the device it goes to.
enum class IdentityVerdict {
    Same,         // nothing differs, or the file names no device (a dataset made at the desk)
    Noted,        // the tag or the device revision differs: named, the download goes on
    OtherDevice,  // another device id: the user has to confirm it explicitly
    Refused,      // another manufacturer or device type: never sent
};

struct IdentityCheck {
    IdentityVerdict verdict = IdentityVerdict::Same;
    std::vector<std::string> differences;  // "device id 123456 in the file, 123457 on the device", escaped
};

IdentityCheck compareIdentity(const DatasetDevice& file, const DatasetDevice& device);

struct DownloadStep {
    ConfigurationVariable variable;
    std::string label;            // in the plan's language
    DatasetValue now, wanted;     // the device's value and the file's, texts as the component shows them
    std::string unitChangedBy;    // the unit variable whose change makes this value be written again
};

struct DownloadPlan {
    std::vector<DatasetRefusal> refused;  // not empty: the file is refused whole and nothing is planned
    std::vector<DownloadStep> steps;      // in the order they are written
    std::size_t unchanged = 0;
    // Values of variables that are not valid or not writable where the file's values stand: kept
    // in the file, never written, and left out of the closing compare.
    std::vector<std::string> skipped;
};

// The plan for making the device, whose configuration is `device`, hold `wanted`. `fileContext`
// is a host with the component that is left holding `wanted`'s values (the file's context).
DownloadPlan planDownload(QBXHartComps::memory::Host& fileContext, const Dataset& wanted, const Dataset& device,
                          std::string_view language);

struct StepOutcome {
    const DownloadStep* step = nullptr;
    WriteOutcome outcome;
    bool readBackEqual = false;  // the value the device answered with equals the file's
};

// Writes `steps` in order through `channel`; stops at the first write that does not end written
// with the file's value unless `keepGoing`. One outcome per step tried.
std::vector<StepOutcome> writeSteps(QBXHartComps::memory::Host& deviceHost, const std::vector<DownloadStep>& steps,
                                    const WriteChannel& channel, bool keepGoing,
                                    const std::function<void(const StepOutcome&)>& written = {});

// Whether an outcome left the step's value on the device.
bool stepDone(const StepOutcome& outcome);

// What the writes of a plan did, counted, and which of its variables the device now holds.
struct DownloadTally {
    std::size_t written = 0, refused = 0, failed = 0, notSent = 0;
    std::vector<std::string> done, open;  // the steps' variables written, and those not, in plan order
    // Written only in part: the user chooses to finish the download or restore the earlier values.
    bool partial() const { return written != 0 && !open.empty(); }
};
DownloadTally tallyDownload(const std::vector<DownloadStep>& steps, const std::vector<StepOutcome>& outcomes);

// The configuration values of `wanted` (those with a value, but for `skipped`) that `device`
// does not hold.
std::vector<DatasetDifference> remainingDifferences(const Dataset& wanted, const Dataset& device,
                                                    const std::vector<std::string>& skipped);

}  // namespace session
