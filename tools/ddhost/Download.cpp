// ddhost --device URL download FILE [--dry-run] [--yes] [--keep-going]: a dataset file sent to
// the device. The file is checked whole before anything is sent; then the plan (units before the
// values expressed in them), a confirmation, each write through the session's write and its
// outcome, and a closing table.
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "session/Language.h"
#include "session/VariableWrite.h"
#include "session/WriteAudit.h"
#include "tools/ddhost/Audit.h"
#include "tools/ddhost/Datasets.h"

namespace ddhost {

namespace {

struct Change {
    session::ConfigurationVariable variable;
    std::string label;
    session::DatasetValue now, wanted;
};

std::string withUnit(const session::DatasetValue& v) { return v.unit.empty() ? v.text : v.text + " " + v.unit; }

bool confirmed(std::size_t count) {
    std::cerr << "download " << count << " change" << (count == 1 ? "" : "s") << " to the device? [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace

int runDownload(Context& context, const Args& args) {
    bool dryRun = false, yes = false, keepGoing = false;
    std::optional<std::filesystem::path> file;
    for (const std::string& arg : args) {
        if (arg == "--dry-run") {
            dryRun = true;
        } else if (arg == "--yes") {
            yes = true;
        } else if (arg == "--keep-going") {
            keepGoing = true;
        } else if (arg.starts_with("-") || file) {
            throw Failure(ExitUsage, "download: unexpected argument " + arg);
        } else {
            file = arg;
        }
    }
    if (!file) throw Failure(ExitUsage, "download: expected FILE");
    if (!dryRun && !yes && ::isatty(STDIN_FILENO) != 1)
        throw Failure(ExitUsage, "download: not on a terminal: confirm with --yes (or plan with --dry-run)");

    Session session(context, {});
    QBXHartComps::memory::Host& host = session.host();
    host.record(false);
    // The file first: a refused file is never sent, and the device is not even reached.
    const session::Dataset wanted = loadDataset(*file, componentIdentity(context, session));
    const std::vector<session::ConfigurationVariable> order = session::configurationVariables(host);
    for (const auto& entry : wanted.configuration) {
        const std::string& name = entry.first;  // a plain name: clang 14 lambdas cannot capture bindings
        if (std::none_of(order.begin(), order.end(), [&](const auto& c) { return c.name == name; }))
            throw Failure(ExitUsage, file->string() + ": " + name + " is not a configuration variable of this component; nothing was written");
    }

    DeviceConnection device(context, session);
    const session::Dataset current = deviceDataset(context, session, device, "en");
    std::vector<Change> plan;
    std::size_t unchanged = 0;
    for (const session::ConfigurationVariable& c : order) {
        auto w = wanted.configuration.find(c.name);
        if (w == wanted.configuration.end() || w->second.value.is_null()) continue;
        auto now = current.configuration.find(c.name);
        if (now != current.configuration.end() && now->second.value == w->second.value) {
            ++unchanged;
            continue;
        }
        const session::VariableView view = session::computeVariable(host, c.name);
        // Every value is checked before the first is sent.
        auto checked = session::checkEdit(view, w->second.value);
        if (auto* rejected = std::get_if<session::Rejection>(&checked))
            throw Failure(ExitUsage, file->string() + ": " + c.name + ": " + rejected->message + "; nothing was written");
        const std::string label = session::languageSection(view.label, "en");
        Change change{c, label.empty() ? c.name : label,
                      now != current.configuration.end() ? now->second : session::DatasetValue{}, w->second};
        // The file's value as the component shows it, in the file's unit (written before it).
        session::VariableView shown = view;
        shown.value = std::get<platform::Variant>(checked);
        change.wanted.text = session::shownText(shown, "en");
        plan.push_back(std::move(change));
    }

    context.out << "plan: " << plan.size() << " change" << (plan.size() == 1 ? "" : "s") << ", " << unchanged
                << " unchanged\n";
    for (const Change& c : plan) {
        context.out << "  " << c.label << " (" << c.variable.name << "): " << withUnit(c.now) << " -> " << withUnit(c.wanted)
                    << " through " << c.variable.carrier << "\n";
    }
    if (dryRun || plan.empty()) return ExitOk;
    if (!yes && !confirmed(plan.size())) throw Failure(ExitFailed, "download: not confirmed; nothing was written");

    device.connectHost();  // post-edit methods send to the device
    session::WriteChannel channel;
    channel.link = &device.link();
    std::size_t written = 0, refused = 0;
    std::optional<Failure> stop;
    session::AuditTrail trail(auditFile(context));
    const std::string who = commandLineUser(), deviceId = auditDevice(host);
    for (const Change& c : plan) {
        const session::WriteOutcome outcome = session::writeVariable(host, c.variable.name, c.wanted.value, channel);
        if (session::reachedDevice(outcome.status))
            trail.add(session::writeRecord(host, c.variable.name, c.wanted.text, outcome, who, deviceId));
        context.out << c.variable.name << ": " << session::statusName(outcome.status);
        if (!outcome.message.empty() && outcome.status != session::WriteStatus::Written)
            context.out << ": " << outcome.message;
        context.out << "\n";
        if (outcome.status == session::WriteStatus::Written) {
            ++written;
            continue;
        }
        if (outcome.status == session::WriteStatus::Refused || outcome.status == session::WriteStatus::Rejected) {
            ++refused;
            if (keepGoing) continue;
            break;
        }
        stop = Failure(ExitDevice, "download: " + c.variable.name + ": " + outcome.message);
        break;
    }
    const std::size_t notSent = plan.size() - written - refused - (stop ? 1 : 0);
    context.out << "written\t" << written << "\nunchanged\t" << unchanged << "\nrefused\t" << refused << "\n";
    if (notSent != 0) context.out << "not sent\t" << notSent << "\n";
    session.reportDiagnostics();
    reportAuditFailure(trail);
    if (stop) throw *stop;
    if (refused != 0)
        throw Failure(ExitRefused, "download: the device refused " + std::to_string(refused) + " of " +
                                       std::to_string(plan.size()) + " writes");
    return ExitOk;
}

}  // namespace ddhost
