// ddhost report (FILE | --device URL) [--as-found FILE] [--lang xx] [--pdf OUT.pdf | --html OUT.html]:
// the configuration report of a dataset file or of the device, or with --as-found the
// as-found/as-left record of the device, as HTML or, through headless Chromium's print-to-PDF, as PDF.
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>

#include "hostlib/QBXHartComps.h"
#include "qbx/Version.h"
#include "session/AuditTrail.h"
#include "tools/ddhost/Audit.h"
#include "tools/ddhost/Datasets.h"
#include "tools/ddhost/serve/ServeAsFoundReport.h"
#include "tools/ddhost/serve/ServeReport.h"

namespace ddhost {

namespace {

// Headless Chromium prints `html` to `pdf`, without its own header and footer lines.
void printToPdf(const std::filesystem::path& html, const std::filesystem::path& pdf) {
    // The profile sits inside the HTML file's folder, so removing the temporary folder also
    // removes Chromium's profile.
    const std::filesystem::path profile = html.parent_path() / "chromium-profile";
    std::vector<std::string> argv = {"chromium", "--headless", "--disable-gpu", "--no-pdf-header-footer",
                                     "--user-data-dir=" + profile.string(), "--print-to-pdf=" + pdf.string(),
                                     "file://" + std::filesystem::absolute(html).string()};
    // Chromium refuses to start its sandbox as root.
    if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
    // Each pointer points into a string of argv, which must stay alive until the spawn. The
    // nullptr ends the list as posix_spawnp requires.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Chromium's stdout and stderr go to /dev/null, so its messages do not mix with the command's
    // output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "chromium", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number rather than setting errno, which is why strerror takes
    // error.
    if (error != 0) throw Failure(ExitFailed, "report: cannot start chromium for the PDF: " + std::string(std::strerror(error)));
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A zero exit status is not enough: the PDF file must also exist, or the print counts as
    // failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(pdf))
        throw Failure(ExitFailed, "report: chromium did not print " + pdf.string());
}

}  // namespace

int runReport(Context& context, const Args& args) {
    std::string language = "en";
    std::optional<std::filesystem::path> file, pdf, html, asFound;
    std::string source = "the device";
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (takeLanguage(args, at, language)) continue;
        if (auto url = optionValue(args, at, "--device")) {
            try {
                context.device = QBXHartComps::hart::parseDeviceUrl(*url);
                source = "the device at " + *url;
            } catch (const std::invalid_argument& e) {
                throw Failure(ExitUsage, "report: --device: " + std::string(e.what()));
            }
        } else if (auto pdfFile = optionValue(args, at, "--pdf")) {
            pdf = *pdfFile;
        } else if (auto htmlFile = optionValue(args, at, "--html")) {
            html = *htmlFile;
        } else if (auto foundFile = optionValue(args, at, "--as-found")) {
            asFound = *foundFile;
        } else if (args[at].starts_with("-") || file) {
            throw Failure(ExitUsage, "report: unexpected argument " + args[at]);
        } else {
            file = args[at];
        }
    }
    // Exactly one source is allowed. Giving both FILE and --device, or neither, fails here.
    if (file.has_value() == context.device.has_value()) throw Failure(ExitUsage, "report: expected FILE or --device URL");
    if (pdf && html) throw Failure(ExitUsage, "report: --pdf and --html both say where it goes: give one");

    // The as-left side is read from the device now, so --as-found cannot work with FILE alone.
    if (asFound && !context.device)
        throw Failure(ExitUsage, "report: --as-found needs --device URL, the device as it is left");

    Session session(context, {});
    session.host().record(false);
    const session::DatasetComponent component = componentIdentity(context, session);
    std::string report;
    if (asFound) {
        serve::AsFoundAsLeft record;
        record.found = loadDataset(*asFound, component);
        DeviceConnection device(context, session);
        record.left = deviceDataset(context, session, device, language);
        record.source = "the device at " + context.device->text();
        // A saved file with an empty device id skips this check and is compared with whatever
        // device answers.
        if (!record.found.device.deviceId.empty() && record.found.device.deviceId != record.left.device.deviceId) {
            throw Failure(ExitUsage, "report: " + asFound->string() + " was saved from device id " +
                                         record.found.device.deviceId + ", not from this device (" +
                                         record.left.device.deviceId + ")");
        }
        try {
            // The audit trail supplies the changes recorded for this device since the time the
            // as-found file was saved.
            record.changes = session::AuditTrail::load(auditFile(context), record.left.device.deviceId,
                                                       record.found.device.when);
        } catch (const session::AuditError& e) {
            throw Failure(ExitFailed, std::string("report: ") + e.what());
        }
        report = serve::asFoundReport(session.host(), record, std::string("ddhost ") + qbx::version, language);
    } else if (file) {
        const session::Dataset dataset = openDataset(*file, component, session.host(), FileUse::Show);
        // Only snapshot entries that name a host variable are set. The rest are skipped silently.
        for (const auto& [name, value] : dataset.snapshot)
            if (session.host().variable(name)) session.host().setValue(name, session::valueVariant(value.value));
        // The source names the file, followed by its save time when the dataset recorded one.
        source = file->string() + (dataset.device.when.empty() ? "" : ", saved " + dataset.device.when);
    }
    // In the as-found case the report was already built above, so this configuration report is
    // skipped.
    if (!asFound) {
        // From a device, each value's source and quality as its reads left them.
        std::optional<session::ValueStore> states;
        // Value states exist only for a device read. A report from a file passes nullptr for them.
        if (!file) {
            DeviceConnection device(context, session);
            deviceDataset(context, session, device, language);
            device.recordStates(states.emplace());
        }
        Ptr<QBXHartComps::IKernelInformation> info =
            session.create<QBXHartComps::IKernelInformation>(progIdKernelInformation);
        report = serve::configurationReport(session.host(), *info, source, std::string("ddhost ") + qbx::version,
                                            language, states ? &*states : nullptr);
    }
    // With neither --pdf nor --html the HTML goes to the command's output. --html writes the same
    // bytes to the named file.
    if (!pdf) {
        if (!html) {
            context.out << report;
            return ExitOk;
        }
        std::ofstream(*html, std::ios::binary) << report;
        return ExitOk;
    }
    // mkdtemp replaces the XXXXXX in place, so folder then holds the unique path it created.
    char folder[] = "/tmp/ddhost-report-XXXXXX";
    if (!::mkdtemp(folder)) throw Failure(ExitFailed, "report: cannot make a temporary folder");
    const std::filesystem::path page = std::filesystem::path(folder) / "report.html";
    std::ofstream(page, std::ios::binary) << report;
    try {
        printToPdf(page, std::filesystem::absolute(*pdf));
    } catch (...) {
        std::filesystem::remove_all(folder);
        throw;
    }
    std::filesystem::remove_all(folder);
    return ExitOk;
}

}  // namespace ddhost
