#pragma once
// What the dataset commands (save, diff, download, new, set, report) share: the identity of the
// loaded component, a dataset uploaded from the device, and a dataset file read for this component.
#include <filesystem>
#include <string>
#include <string_view>

#include "session/Dataset.h"
#include "tools/ddhost/Device.h"
#include "tools/ddhost/Session.h"

namespace ddhost {

// The component that `session` loads, as a dataset names it.
session::DatasetComponent componentIdentity(const Context& context, Session& session);

// Uploads every value from the device (with progress), then the dataset of what the host holds.
// Failure as DeviceConnection::attempt gives it when the upload fails.
session::Dataset deviceDataset(const Context& context, Session& session, DeviceConnection& device,
                               std::string_view language);

// The dataset in `file`; Failure(ExitUsage) with the reader's message when it is refused.
session::Dataset loadDataset(const std::filesystem::path& file, const session::DatasetComponent& component);
// How a command uses a file it opens: only shows it, or sends or saves its values.
enum class FileUse { Show, Use };

// The dataset in `file` set in `host` (the file's context) and checked value by value through the
// write policy there. Values the policy refuses are named: on standard error for a file that is
// only shown (it is shown read-only), as Failure(ExitUsage) for one whose values are used, and
// nothing is written then.
session::Dataset openDataset(const std::filesystem::path& file, const session::DatasetComponent& component,
                             QBXHartComps::memory::Host& host, FileUse use);
// Failure(ExitFailed) when the file cannot be written.
void storeDataset(const std::filesystem::path& file, const session::Dataset& dataset);

// "--lang xx" at args[at]; advances `at`. Failure(ExitUsage) for a language the component has no texts in.
bool takeLanguage(const Args& args, std::size_t& at, std::string& language);

}  // namespace ddhost
