#pragma once
// What the parts of ServeHost (identity, menus, writes, runs, trend) share.
#include <optional>
#include <string>
#include <vector>

#include "session/DatasetDownload.h"
#include "session/Refreshes.h"
#include "session/ValueState.h"
#include "session/WriteAudit.h"
#include "tools/ddhost/serve/ServeHost.h"

namespace ddhost::serve {

// The host mutex, held for every use of either host, with the host used made current on this
// thread. A device operation takes its turn of the device first (DeviceQueue), and the link lets
// the mutex go while its bytes are on the wire (releaseHostOnTheWire).
class ServeHost::HostLock {
public:
    HostLock(ServeHost& serve, QBXHartComps::memory::Host& host) : lock_(serve.hostMutex_) { host.makeCurrent(); }
    explicit HostLock(ServeHost& serve) : HostLock(serve, serve.host_) {}

private:
    std::unique_lock<std::mutex> lock_;
};

// A computed menu: its label and entries, each with the collection member it was reached through.
struct ServeHost::MenuEntries {
    struct Entry {
        std::optional<std::string> name;  // nullopt: the reference did not resolve
        QBXHartComps::Int32 kind = -1;
        std::string member;             // "collection.member", or empty
        std::string memberDescription;  // that member's description (a multi-language text)
    };
    std::string label;
    std::vector<Entry> entries;
    std::optional<std::string> error;
};

// The sends of method runs on the live host, each logged with its command and, when it is not 0,
// its response code with the command's description of it; they go to the device once there is one.
class ServeHost::LoggedDevice final : public QBXHartComps::memory::Device {
public:
    LoggedDevice(ServeHost& serve, QBXHartComps::memory::HostState& host, std::shared_ptr<QBXHartComps::memory::Device> device)
        : serve_(serve), host_(host), device_(std::move(device)) {}
    QBXHartComps::Int32 transact(QBXHartComps::Int16 number,
                                 const QBXHartComps::Ptr<QBXHartComps::CommandDefinition>& definition) override;
    // Under the host lock, as every send.
    void target(std::shared_ptr<QBXHartComps::memory::Device> device) { device_ = std::move(device); }

private:
    ServeHost& serve_;
    QBXHartComps::memory::HostState& host_;
    std::shared_ptr<QBXHartComps::memory::Device> device_;
};

// One dataset: its host, the read view of it, where its values came from and its refresh relations.
struct ServeHost::Values {
    Values(QBXHartComps::memory::Host& host, bool device) : host(host), view(host), device(device) {}
    QBXHartComps::memory::Host& host;
    session::ReadView view;
    bool device;  // a device stands behind these values
    session::ValueStore states;
    session::Refreshes refreshes;
};

struct ServeHost::PlannedDownload {
    session::Dataset wanted, device;
    session::IdentityCheck identity;
    session::DownloadPlan plan;
};

// The name this server writes into the datasets and reports it makes.
inline constexpr const char* kServeProgram = "ddhost serve";

// `dataset` marked as made now, by this server.
inline session::Dataset madeNow(session::Dataset dataset) {
    dataset.device.when = session::utcNow();
    dataset.device.host = kServeProgram;
    return dataset;
}

// A method run's outcome with the response codes it reported.
nlohmann::json methodJson(const session::MethodOutcome& run);

inline nlohmann::json errorBody(const std::string& message) { return {{"error", message}}; }

}  // namespace ddhost::serve
