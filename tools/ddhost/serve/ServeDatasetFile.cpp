// ServeHost: the offline dataset as a file. `serve --dataset FILE` edits FILE's dataset and saves
// it back; a file opened from the page replaces the offline dataset and is saved by the browser.
#include "session/Dataset.h"
#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

namespace {

std::string refusedText(const std::vector<session::DatasetRefusal>& refused) {
    return std::to_string(refused.size()) + " value" + (refused.size() == 1 ? "" : "s") +
           " the write policy refuses: " + session::refusalsText(refused);
}

nlohmann::json refusedJson(const std::vector<session::DatasetRefusal>& refused) {
    nlohmann::json out = nlohmann::json::array();
    for (const session::DatasetRefusal& r : refused) out.push_back({{"name", r.name}, {"value", r.value}, {"message", r.message}});
    return out;
}

}  // namespace

// What the offline host's values are saved with: the file they were opened from, if the server
// was started with one, and the dataset as opened (its device, snapshot and values left empty).
struct ServeHost::OfflineFile {
    session::DatasetComponent component;
    std::optional<std::filesystem::path> file;
    session::Dataset opened;

    // The dataset that `host` holds now, as a file of this component written by this host.
    session::Dataset now(QBXHartComps::memory::Host& host) const {
        session::Dataset dataset = session::updatedDataset(host, opened);
        dataset.component = component;
        return madeNow(std::move(dataset));
    }
};

void ServeHost::offlineFile(const session::DatasetComponent& component, std::optional<std::filesystem::path> file,
                            const std::optional<session::Dataset>& opened) {
    Values* values = valuesOf(Dataset::Offline);
    if (!values) throw std::logic_error("serve: the offline dataset needs a host of its own");
    HostLock lock(*this, values->host);
    if (opened) {
        if (auto refused = session::refusedValues(values->host, *opened); !refused.empty())
            throw session::DatasetError(refusedText(refused));
    }
    offlineFile_ = std::make_shared<OfflineFile>(OfflineFile{component, std::move(file), opened.value_or(session::Dataset{})});
}

Reply ServeHost::offlineDataset() {
    Values* values = valuesOf(Dataset::Offline);
    if (!values || !offlineFile_) return {409, errorBody("this server keeps no offline dataset")};
    HostLock lock(*this, values->host);
    const auto& file = offlineFile_->file;
    return {200, {{"file", file ? nlohmann::json(file->string()) : nlohmann::json()},
                  {"dataset", session::datasetJson(offlineFile_->now(values->host))}}};
}

Reply ServeHost::openDataset(const std::string& text) { return openDatasetText(text, "opened a dataset file"); }

Reply ServeHost::copyDeviceToOffline() {
    std::string text;
    {
        HostLock lock(*this);
        if (!link_ || !link_->identity()) return {409, errorBody("no device has been identified: there is nothing to copy")};
        text = session::datasetJson(liveDataset("en")).dump();
    }
    // Checked as a file is: a value of the device that the write policy refuses is named.
    return openDatasetText(text, "copied the device's configuration");
}

Reply ServeHost::openDatasetText(const std::string& text, const std::string& what) {
    Values* values = valuesOf(Dataset::Offline);
    if (!values || !offlineFile_) return {409, errorBody("this server keeps no offline dataset")};
    session::Dataset opened;
    try {
        opened = session::parseDataset(text, offlineFile_->component);
        HostLock lock(*this, values->host);
        // Checked in the file's own context; a file refused leaves the offline dataset as it was.
        const session::Dataset kept = offlineFile_->now(values->host);
        if (auto refused = session::refusedValues(values->host, opened); !refused.empty()) {
            session::applyDataset(values->host, kept);
            return {422, {{"error", refusedText(refused) + "; nothing was changed"}, {"refused", refusedJson(refused)}}};
        }
        // The server's own file stays as it is: what was opened here is saved by the browser.
        offlineFile_->file.reset();
        offlineFile_->opened = opened;
    } catch (const session::DatasetError& e) {
        return {422, errorBody(std::string(e.what()) + "; nothing was changed")};
    }
    std::size_t given = 0;
    for (const auto& [name, v] : opened.configuration) given += v.value.is_null() ? 0 : 1;
    log_.add({{"kind", "kept"}, {"message", what + ": " + std::to_string(given) + " values in the offline dataset"}});
    return {200, {{"values", given}}};
}

Reply ServeHost::saveOfflineDataset() {
    Values* values = valuesOf(Dataset::Offline);
    if (!values || !offlineFile_) return {409, errorBody("this server keeps no offline dataset")};
    HostLock lock(*this, values->host);
    if (!offlineFile_->file)
        return {409, errorBody("the offline dataset has no file on the server: save it from the browser")};
    const std::filesystem::path file = *offlineFile_->file;
    try {
        session::writeDatasetFile(file, offlineFile_->now(values->host));
    } catch (const std::exception& e) {
        return {500, errorBody(file.string() + ": cannot be written: " + e.what())};
    }
    log_.add({{"kind", "kept"}, {"message", "saved the offline dataset to " + file.string()}});
    return {200, {{"file", file.string()}}};
}

}  // namespace ddhost::serve
