// ddhost diff A B: the configuration values that differ between two datasets, each a file or the
// device (--device URL), as a table of label and both values with units. Exit 0 when they are
// equal, 1 when they differ, as diff does.
#include <iostream>

#include "session/Language.h"
#include "session/TextEscape.h"
#include "tools/ddhost/Datasets.h"

namespace ddhost {

namespace {

struct Side {
    std::string name;  // the file, or the device's URL
    std::optional<QBXHartComps::hart::DeviceUrl> device;
};

// The dataset of `side` with texts and units in `language`: a file's values are shown as the
// component shows them once they are set in a host.
session::Dataset datasetOf(const Context& context, const Side& side, std::string_view language) {
    Context own = context;
    own.device = side.device;
    Session session(own, {});
    session.host().record(false);
    if (side.device) {
        DeviceConnection device(own, session);
        return deviceDataset(own, session, device, language);
    }
    session::Dataset file = openDataset(side.name, componentIdentity(own, session), session.host(), FileUse::Show);
    session::Dataset shown = session::captureDataset(session.host(), language);
    for (auto& [name, value] : file.configuration)
        if (auto it = shown.configuration.find(name); it != shown.configuration.end()) value = it->second;
    return file;
}

std::string shown(const std::optional<session::DatasetValue>& v) {
    if (!v) return "(none)";
    return session::escapeControls(v->unit.empty() ? v->text : v->text + " " + v->unit);
}

}  // namespace

int runDiff(Context& context, const Args& args) {
    std::string language = "en";
    std::vector<Side> sides;
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (takeLanguage(args, at, language)) continue;
        if (auto url = optionValue(args, at, "--device")) {
            try {
                sides.push_back(Side{*url, QBXHartComps::hart::parseDeviceUrl(*url)});
            } catch (const std::invalid_argument& e) {
                throw Failure(ExitUsage, "diff: --device: " + std::string(e.what()));
            }
        } else if (args[at].starts_with("-")) {
            throw Failure(ExitUsage, "diff: unknown option " + args[at]);
        } else {
            sides.push_back(Side{args[at], std::nullopt});
        }
    }
    if (sides.size() != 2) throw Failure(ExitUsage, "diff: expected two sides, each FILE or --device URL");

    const session::Dataset left = datasetOf(context, sides[0], language);
    const session::Dataset right = datasetOf(context, sides[1], language);
    const std::vector<session::DatasetDifference> differences = session::compareDatasets(left, right);
    if (differences.empty()) return ExitOk;

    Session labels(context, {});
    labels.host().record(false);
    context.out << "label\t" << session::escapeControls(sides[0].name) << "\t" << session::escapeControls(sides[1].name)
                << "\tdiffers\n";
    for (const session::DatasetDifference& d : differences) {
        std::string label = d.name;
        try {
            const std::string text = session::languageSection(session::computeVariable(labels.host(), d.name).label, language);
            if (!text.empty()) label = text;
        } catch (const std::exception&) {
            // a variable the component cannot compute is shown by its name
        }
        const char* what = !d.left ? "only right" : !d.right ? "only left" : "value";
        context.out << session::escapeControls(label) << " (" << session::escapeControls(d.name) << ")\t" << shown(d.left)
                    << "\t" << shown(d.right) << "\t" << what << "\n";
    }
    return 1;
}

}  // namespace ddhost
