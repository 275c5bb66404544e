#pragma once
// What the host knows about each value it holds besides the value itself: where it came from, how
// far it can be trusted and when it was read. The host's objects keep the values; a ValueStore
// keeps this beside them, one per host, and every front end reads it from there.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "wire/HartLink.h"
#include "hostlib/MemoryHost.h"
#include "session/Timestamps.h"

namespace session {

enum class Source {
    Default,  // the component's value, never read
    Device,   // read from the device
    Write,    // confirmed by a write's read-back
    Dataset,  // from an offline dataset file
    Edit,     // the user's edit, not sent
};

enum class Quality {
    Good,
    Stale,  // the link was lost, or an action may have changed it since it was read
    Bad,    // the device reports a failure that affects it, or the last read failed
};

// "default", "device", "write", "dataset", "edit".
std::string_view sourceName(Source source);
// "good", "stale", "bad".
std::string_view qualityName(Quality quality);

struct ValueState {
    Source source = Source::Default;
    Quality quality = Quality::Good;
    std::optional<Clock::time_point> time;  // when it was read or written; unset for defaults and edits

    // Whether a person should be told that this is not the device's current value.
    bool doubtful() const { return quality != Quality::Good || (source != Source::Device && source != Source::Write); }
};


// The state of every variable that left its default, by variable name. Safe to use from several
// threads.
class ValueStore {
public:
    // Source::Default, good, no time for a variable never recorded.
    ValueState state(std::string_view name) const;

    void read(const std::vector<std::string>& names, Clock::time_point time = Clock::now());
    void written(const std::vector<std::string>& names, Clock::time_point time = Clock::now());
    // Values that came from a file, with the time the file says they were read (unset: unknown).
    void fromDataset(const std::vector<std::string>& names, std::optional<Clock::time_point> time = std::nullopt);
    void edited(const std::string& name);
    // Quality only: the source and time stay as they were.
    void stale(const std::vector<std::string>& names);
    void bad(const std::vector<std::string>& names);
    // Every value that came from the device: the link to it was lost.
    void allStale();
    // Back to defaults: a host that forgot its values.
    void clear();

    // The values that came from the device and are no longer good.
    std::vector<std::string> notCurrent() const;

    // Records what the exchanges' replies carried: a write command's (as `host` computed it) as
    // written, every other as read. The primary variable (what command 1 carries) is bad while the
    // status byte of a reply says the device has failed or the PV is outside its limits.
    void record(QBXHartComps::memory::Host& host, const std::vector<QBXHartComps::hart::Exchange>& exchanges,
                Clock::time_point time = Clock::now());

private:
    void set(const std::vector<std::string>& names, Source source, std::optional<Clock::time_point> time);
    std::string primaryVariable(QBXHartComps::memory::Host& host);
    void mark(const std::vector<std::string>& names, Quality quality);

    mutable std::mutex mutex_;
    std::map<std::string, ValueState, std::less<>> states_;
    std::optional<std::string> primary_;  // the primary variable's name, once looked up
};

// {"value", "source", "quality", "time"}: the value as JSON, the time in UTC or null.
nlohmann::json valueStateJson(const platform::Variant& value, const ValueState& state);

}  // namespace session
