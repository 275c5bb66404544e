/*
 * ValueStore keeps one ValueState per variable name behind a single mutex. Every public updater
 * funnels into either set, which replaces the source and time and makes the value good, or mark,
 * which changes the quality only. record classifies each exchange as a write or a read and may
 * mark the primary variable bad. primaryVariable looks the name up once and caches it.
 */
#include "session/ValueState.h"

#include <cstdio>
#include <ctime>

#include "wire/HartCodec.h"
#include "session/CommandLookup.h"
#include "session/Dataset.h"

namespace session {

std::string_view sourceName(Source source) {
    switch (source) {
        case Source::Default: return "default";
        case Source::Device: return "device";
        case Source::Write: return "write";
        case Source::Dataset: return "dataset";
        case Source::Edit: return "edit";
    }
    // Reached only for a value outside the enumeration.
    return "default";
}

std::string_view qualityName(Quality quality) {
    switch (quality) {
        case Quality::Good: return "good";
        case Quality::Stale: return "stale";
        case Quality::Bad: return "bad";
    }
    return "bad";
}

// std::less<> lets a string_view find an entry without building a string; an unknown name gets the
// default state.
ValueState ValueStore::state(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto found = states_.find(name);
    return found == states_.end() ? ValueState{} : found->second;
}

void ValueStore::set(const std::vector<std::string>& names, Source source, std::optional<Clock::time_point> time) {
    std::lock_guard lock(mutex_);
    // The whole state is replaced, so a stale or bad value becomes good again on its next read or
    // write.
    for (const std::string& name : names) states_[name] = ValueState{source, Quality::Good, time};
}

void ValueStore::mark(const std::vector<std::string>& names, Quality quality) {
    std::lock_guard lock(mutex_);
    // Marking a name never recorded creates it with a default source and this quality.
    for (const std::string& name : names) states_[name].quality = quality;
}

void ValueStore::read(const std::vector<std::string>& names, Clock::time_point time) { set(names, Source::Device, time); }
void ValueStore::written(const std::vector<std::string>& names, Clock::time_point time) { set(names, Source::Write, time); }
void ValueStore::fromDataset(const std::vector<std::string>& names, std::optional<Clock::time_point> time) {
    set(names, Source::Dataset, time);
}
void ValueStore::edited(const std::string& name) { set({name}, Source::Edit, std::nullopt); }
void ValueStore::stale(const std::vector<std::string>& names) { mark(names, Quality::Stale); }
void ValueStore::bad(const std::vector<std::string>& names) { mark(names, Quality::Bad); }

void ValueStore::allStale() {
    std::lock_guard lock(mutex_);
    for (auto& [name, state] : states_) {
        // Only good device and write values turn stale: bad ones stay bad, and dataset and edited
        // values are untouched.
        if ((state.source == Source::Device || state.source == Source::Write) && state.quality == Quality::Good)
            state.quality = Quality::Stale;
    }
}

void ValueStore::clear() {
    std::lock_guard lock(mutex_);
    states_.clear();
}

std::vector<std::string> ValueStore::notCurrent() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [name, state] : states_) {
        if ((state.source == Source::Device || state.source == Source::Write) && state.quality != Quality::Good)
            out.push_back(name);
    }
    return out;
}

// The lock is released during the lookup because it computes on the host. Two threads may both
// look it up, and each stores the same result.
std::string ValueStore::primaryVariable(QBXHartComps::memory::Host& host) {
    {
        std::lock_guard lock(mutex_);
        if (primary_) return *primary_;
    }
    // Command 1, universal: the PV's unit, then the PV.
    std::string name;
    try {
        const std::vector<std::string> reply = QBXHartComps::hart::carriedBy(inspectCommand(host, host.state().commandName(1))).reply;
        // The reply's last carried variable is taken as the PV.
        if (!reply.empty()) name = reply.back();
    } catch (const std::exception&) {
        // A device without command 1 has no primary variable to flag.
    }
    std::lock_guard lock(mutex_);
    // An empty name is cached too, so a failed lookup is never retried and record then marks
    // nothing.
    primary_ = name;
    return name;
}

void ValueStore::record(QBXHartComps::memory::Host& host, const std::vector<QBXHartComps::hart::Exchange>& exchanges,
                        Clock::time_point time) {
    // HART's status byte: bit 7 the device has failed, bit 0 the PV is outside its limits.
    constexpr std::uint8_t pvInDoubt = 0x81;
    for (const QBXHartComps::hart::Exchange& e : exchanges) {
        auto* command = host.object<QBXHartComps::memory::CommandDefinitionObject>(e.name);
        // An exchange whose command the host does not know counts as a read.
        const bool write = command && command->operation == QBXHartComps::hart::operationWrite;
        write ? written(e.updated, time) : read(e.updated, time);
        // Marking comes after recording, so the PV ends bad even when this reply carried it. A
        // status of 0x01 marks it, while 0x40 does not.
        if (e.deviceStatus & pvInDoubt)
            if (std::string pv = primaryVariable(host); !pv.empty()) bad({pv});
    }
}

nlohmann::json valueStateJson(const platform::Variant& value, const ValueState& state) {
    return {{"value", valueJson(value)},
            {"source", sourceName(state.source)},
            {"quality", qualityName(state.quality)},
            {"time", state.time ? nlohmann::json(isoTime(*state.time)) : nlohmann::json()}};
}

}  // namespace session
