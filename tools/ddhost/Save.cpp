// ddhost --device URL save FILE: every value uploaded from the device, kept as a dataset file.
#include <iostream>

#include "session/TextEscape.h"
#include "tools/ddhost/Datasets.h"

namespace ddhost {

int runSave(Context& context, const Args& args) {
    std::string language = "en";
    std::optional<std::filesystem::path> file;
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (takeLanguage(args, at, language)) continue;
        if (args[at].starts_with("-") || file) throw Failure(ExitUsage, "save: unexpected argument " + args[at]);
        file = args[at];
    }
    if (!file) throw Failure(ExitUsage, "save: expected FILE");
    Session session(context, {});
    // Call recording is switched off for the whole upload.
    session.host().record(false);
    DeviceConnection device(context, session);
    // The file is written only once the whole dataset has been read from the device, so a failed
    // upload throws before anything reaches FILE.
    const session::Dataset dataset = deviceDataset(context, session, device, language);
    storeDataset(*file, dataset);
    // Tag, device id and path pass through escapeControls, so control characters in them cannot
    // act on the terminal.
    context.out << "saved " << dataset.configuration.size() << " configuration values and " << dataset.snapshot.size()
                << " snapshot values of " << session::escapeControls(dataset.device.tag) << " (device id "
                << session::escapeControls(dataset.device.deviceId) << ") to " << session::escapeControls(file->string())
                << "\n";
    session.reportDiagnostics();
    return ExitOk;
}

}  // namespace ddhost
