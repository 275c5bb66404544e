// ddhost --device URL download FILE [--dry-run] [--yes] [--keep-going] [--other-device]
// [--on-failure ask|finish|restore|stop]: a dataset file sent to the device so that the device
// ends equal to the file. The file is checked whole in its own context before anything is sent
// and its device is compared with this one; then the plan (units first, then every value stored
// in a unit that changes), a confirmation, each write with its outcome, and a closing compare
// that decides the exit code. A write that fails midway says what was written and what not, and
// the download is finished or the device's earlier values are restored, as the user chooses.

#include "session/DatasetDownload.h"
#include "session/TextEscape.h"
#include "session/WriteAudit.h"
#include "tools/ddhost/Audit.h"
#include "tools/ddhost/Datasets.h"
#include "tools/ddhost/Prompt.h"

namespace ddhost {

namespace {

using session::escapeControls;

enum class OnFailure { Ask, Finish, Restore, Stop };

struct Options {
    std::optional<std::filesystem::path> file;
    bool dryRun = false, yes = false, keepGoing = false, otherDevice = false;
    OnFailure onFailure = OnFailure::Ask;
};

Options parse(const Args& args) {
    Options o;
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
        if (arg == "--dry-run") {
            o.dryRun = true;
        } else if (arg == "--yes") {
            o.yes = true;
        } else if (arg == "--keep-going") {
            o.keepGoing = true;
        } else if (arg == "--other-device") {
            o.otherDevice = true;
        } else if (auto value = optionValue(args, at, "--on-failure")) {
            if (*value == "ask") o.onFailure = OnFailure::Ask;
            else if (*value == "finish") o.onFailure = OnFailure::Finish;
            else if (*value == "restore") o.onFailure = OnFailure::Restore;
            else if (*value == "stop") o.onFailure = OnFailure::Stop;
            else throw Failure(ExitUsage, "download: --on-failure takes ask, finish, restore or stop");
        } else if (arg.starts_with("-") || o.file) {
            throw Failure(ExitUsage, "download: unexpected argument " + escapeControls(arg));
        } else {
            o.file = arg;
        }
    }
    if (!o.file) throw Failure(ExitUsage, "download: expected FILE");
    return o;
}

std::string withUnit(const session::DatasetValue& v) {
    return escapeControls(v.unit.empty() ? v.text : v.text + " " + v.unit);
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

std::string plural(std::size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

void printPlan(std::ostream& out, const session::DownloadPlan& plan) {
    out << "plan: " << plural(plan.steps.size(), "change") << ", " << plan.unchanged << " unchanged";
    if (!plan.skipped.empty()) {
        out << ", " << plan.skipped.size() << " not valid where the file's values stand (";
        for (std::size_t i = 0; i < plan.skipped.size(); ++i) out << (i ? ", " : "") << escapeControls(plan.skipped[i]);
        out << ")";
    }
    out << "\n";
    for (const session::DownloadStep& s : plan.steps) {
        out << "  " << escapeControls(s.label) << " (" << s.variable.name << "): " << withUnit(s.now) << " -> "
            << withUnit(s.wanted) << " through " << s.variable.carrier;
        if (!s.unitChangedBy.empty()) out << " (again, as " << s.unitChangedBy << " changes)";
        out << "\n";
    }
}

// Writes `steps` and prints each outcome; the outcomes.
std::vector<session::StepOutcome> write(Context& context, QBXHartComps::memory::Host& host,
                                        const std::vector<session::DownloadStep>& steps,
                                        const session::WriteChannel& channel, bool keepGoing) {
    return session::writeSteps(host, steps, channel, keepGoing, [&](const session::StepOutcome& o) {
        context.out << o.step->variable.name << ": " << session::statusName(o.outcome.status);
        if (o.outcome.status != session::WriteStatus::Written && !o.outcome.message.empty())
            context.out << ": " << escapeControls(o.outcome.message);
        else if (o.outcome.status == session::WriteStatus::Written && !o.readBackEqual)
            context.out << ": the device answered " << escapeControls(session::valueJson(o.outcome.value).dump())
                        << ", not the file's value";
        context.out << "\n";
    });
}

// The device's configuration as it is now, uploaded again.
session::Dataset reread(const Context& context, Session& session, DeviceConnection& device) {
    return deviceDataset(context, session, device, "en");
}

// Prints the values in which the device still differs; whether it equals.
bool printCompare(std::ostream& out, const std::vector<session::DatasetDifference>& differences, const char* against) {
    if (differences.empty()) {
        out << "compare: the device equals " << against << "\n";
        return true;
    }
    out << "compare: " << plural(differences.size(), "value") << " of " << against << " differ"
        << (differences.size() == 1 ? "s" : "") << " on the device\n";
    for (const session::DatasetDifference& d : differences) {
        // The value wanted as the file gives it: a file's own texts are not what the device shows.
        const nlohmann::json& value = d.left->value;
        out << "  " << d.name << ": " << escapeControls(value.is_string() ? value.get<std::string>() : value.dump())
            << " wanted, " << (d.right ? withUnit(*d.right) : "(none)") << " on the device\n";
    }
    return false;
}

}  // namespace

int runDownload(Context& context, const Args& args) {
    const Options options = parse(args);
    const std::string fileName = escapeControls(options.file->string());
    if (!options.dryRun && !options.yes && !onTerminal())
        throw Failure(ExitUsage, "download: not on a terminal: confirm with --yes (or plan with --dry-run)");

    Session session(context, {});
    QBXHartComps::memory::Host& host = session.host();
    host.record(false);
    // The file first, whole and in its own context: a refused file is never sent, and the device
    // is not even reached.
    QBXHartComps::memory::Host& fileContext = session.offlineHost();
    fileContext.makeCurrent();
    const session::Dataset wanted = openDataset(*options.file, componentIdentity(context, session), fileContext, FileUse::Use);
    host.makeCurrent();

    DeviceConnection device(context, session);
    const session::Dataset before = reread(context, session, device);
    const session::IdentityCheck identity = session::compareIdentity(wanted.device, before.device);
    for (const std::string& d : identity.differences) context.out << "identity: " << d << "\n";
    if (identity.verdict == session::IdentityVerdict::Refused)
        throw Failure(ExitUsage, "download: " + fileName + " was saved from another kind of device; nothing was written");

    fileContext.makeCurrent();
    const session::DownloadPlan plan = session::planDownload(fileContext, wanted, before, "en");
    host.makeCurrent();
    printPlan(context.out, plan);
    if (options.dryRun || plan.steps.empty()) return ExitOk;
    if (identity.verdict == session::IdentityVerdict::OtherDevice && !options.otherDevice) {
        const bool confirmed = !options.yes && onTerminal() &&
                               confirmedOnTerminal("the file was saved from device id " + escapeControls(wanted.device.deviceId) +
                                   ", this is device id " + escapeControls(before.device.deviceId) + ": download to it?");
        if (!confirmed) {
            throw Failure(ExitUsage, "download: " + fileName + " was saved from another device (device id " +
                                         escapeControls(wanted.device.deviceId) +
                                         "): confirm with --other-device; nothing was written");
        }
    }
    if (!options.yes && !confirmedOnTerminal("download " + plural(plan.steps.size(), "change") + " to the device?"))
        throw Failure(ExitFailed, "download: not confirmed; nothing was written");

    device.connectHost();  // post-edit methods send to the device
    session::AuditTrail trail(auditFile(context));
    session::WriteChannel channel;
    channel.link = &device.link();
    channel.audit = {&trail, commandLineUser(), session::auditDevice(host)};
    std::vector<session::StepOutcome> outcomes = write(context, host, plan.steps, channel, options.keepGoing);

    const session::DownloadTally tally = session::tallyDownload(plan.steps, outcomes);
    context.out << "written\t" << tally.written << "\nunchanged\t" << plan.unchanged << "\nrefused\t" << tally.refused << "\n";
    if (tally.failed != 0) context.out << "failed\t" << tally.failed << "\n";
    if (tally.notSent != 0) context.out << "not sent\t" << tally.notSent << "\n";

    // A download that stopped midway: what was written and what not, then finish or restore.
    const session::Dataset* target = &wanted;
    std::vector<std::string> skipped = plan.skipped;
    const char* against = "the file";
    if (tally.partial()) {
        context.out << "written: " << joined(tally.done) << "\nnot written: " << joined(tally.open) << "\n";
        OnFailure choice = options.onFailure;
        if (choice == OnFailure::Ask && !options.yes && onTerminal()) {
            const std::string a = answerOnTerminal("[f]inish the download, [r]estore the values the device held before, or [s]top? ");
            choice = a == "f" ? OnFailure::Finish : a == "r" ? OnFailure::Restore : OnFailure::Stop;
        }
        if (choice == OnFailure::Finish || choice == OnFailure::Restore) {
            const bool restore = choice == OnFailure::Restore;
            if (restore) {
                target = &before;
                against = "the values it held before the download";
            }
            // Planned again against what the device holds now, in the context of the values to reach.
            const session::Dataset now = reread(context, session, device);
            fileContext.makeCurrent();
            const session::DownloadPlan again = session::planDownload(fileContext, *target, now, "en");
            skipped = again.skipped;
            host.makeCurrent();
            context.out << (restore ? "restore " : "finish ");
            printPlan(context.out, again);
            if (!again.refused.empty()) {
                throw Failure(ExitUsage, "download: the values to " + std::string(restore ? "restore" : "finish") +
                                             " are refused: " + session::refusalsText(again.refused));
            }
            write(context, host, again.steps, channel, false);
        }
    }

    // The closing compare: the whole configuration read again and set against the target.
    session::Dataset after;
    if (auto failure = device.attempt("download: the closing compare", [&] { after = reread(context, session, device); }))
        throw *failure;
    session.reportDiagnostics();
    reportAuditFailure(trail);
    const bool equal = printCompare(context.out, session::remainingDifferences(*target, after, skipped), against);
    if (equal && target == &wanted) return ExitOk;
    const std::string what = target == &wanted ? "the device does not hold every value of " + fileName
                             : equal ? "not finished; the device holds the values it held before again"
                                     : "not finished, and the values the device held before are not all restored";
    throw Failure(tally.refused != 0 ? ExitRefused : ExitDevice, "download: " + what);
}

}  // namespace ddhost
