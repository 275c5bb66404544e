/*
 * Keeps a line's queued cycle records as one JSON object per line in a file named after the line.
 * toJson flattens records into positional arrays and fromJson rebuilds them from the same
 * positions, so the two must change together. push appends and fsyncs, records rereads the whole
 * file, and count_ tracks how many are queued.
 */
#include "fleet/RecordQueue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace fleet {

namespace {

using nlohmann::json;

json optionalText(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }
std::optional<std::string> optionalText(const json& j) {
    return j.is_null() ? std::nullopt : std::optional<std::string>(j.get<std::string>());
}

json toJson(const CycleRecord& r) {
    const DeviceRecord& d = r.device;
    json values = json::array(), findings = json::array();
    // Each value is an array in ValueRecord field order; an absent value becomes null so that it
    // reads back as nullopt.
    for (const ValueRecord& v : r.values) values.push_back({v.name, optionalText(v.value), v.unit, v.quality, v.source, v.time});
    for (const FindingRecord& f : r.findings) findings.push_back({f.recordKey, f.deviceId, f.kind, f.detail, f.time});
    json out = {{"device",
                 {d.deviceId, d.line, d.address, d.tag, d.area, d.manufacturer, d.deviceType, d.deviceRevision, d.described,
                  d.category, d.drift, d.lastSeen}},
                {"values", values},
                {"findings", findings}};
    if (r.configuration) out["configuration"] = {r.configuration->dataset, r.configuration->hash, r.configuration->time};
    return out;
}

CycleRecord fromJson(const json& j) {
    CycleRecord r;
    const json& d = j.at("device");
    // Brace-initialises DeviceRecord from positions 0 to 11, the order toJson writes them in.
    r.device = {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11]};
    for (const json& v : j.at("values")) r.values.push_back({v[0], optionalText(v[1]), v[2], v[3], v[4], v[5]});
    for (const json& f : j.at("findings")) r.findings.push_back({f[0], f[1], f[2], f[3], f[4]});
    if (j.contains("configuration")) {
        const json& c = j["configuration"];
        // The configuration's device id is taken from the device record and its last field is left
        // empty, since neither is written.
        r.configuration = Configuration{r.device.deviceId, c[0], c[1], c[2], ""};
    }
    return r;
}

// A line's name as a file name: letters and digits kept, everything else as %XX.
std::string fileName(const std::string& line) {
    std::string out;
    for (unsigned char c : line) {
        if (std::isalnum(c) || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            // Every other byte becomes % and two hex digits ("%%" prints the percent), so "T 101"
            // becomes "T%20101"; four chars fit "%XX" and its terminator.
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out + ".jsonl";
}

}  // namespace

RecordQueue::RecordQueue(const std::filesystem::path& folder, const std::string& line) : file_(folder / fileName(line)) {
    std::filesystem::create_directories(folder);
    // Counts the records an earlier run left, so empty() reports them before any push.
    count_ = records().size();
}

void RecordQueue::push(std::int64_t epoch, const CycleRecord& record) {
    json entry = toJson(record);
    entry["epoch"] = epoch;
    std::string text = entry.dump() + "\n";
    // O_APPEND places each write at the end of the file; a new file is readable and writable by
    // its owner only (0600).
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(file_.string() + ": cannot be written");
    // A short write or a failed fsync counts as failure, and count_ grows only after both succeed.
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) throw std::runtime_error(file_.string() + ": cannot be written");
    ++count_;
}

std::vector<std::pair<std::int64_t, CycleRecord>> RecordQueue::records() const {
    std::vector<std::pair<std::int64_t, CycleRecord>> out;
    std::ifstream in(file_);
    for (std::string text; std::getline(in, text);) {
        json j = json::parse(text, nullptr, false);
        if (j.is_discarded()) continue;  // a line cut short by a crash while it was written: never acknowledged
        out.emplace_back(j.value("epoch", std::int64_t{0}), fromJson(j));
    }
    return out;
}

void RecordQueue::clear() {
    std::error_code ec;
    std::filesystem::remove(file_, ec);
    count_ = 0;
}

}  // namespace fleet
