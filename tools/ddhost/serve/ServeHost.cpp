#include "tools/ddhost/serve/ServeHost.h"

#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using nlohmann::json;

Int32 ServeHost::LoggedDevice::transact(Int16 number, const Ptr<CommandDefinition>& definition) {
    auto named = host_.commandNumbers.find(number);
    std::string name = named == host_.commandNumbers.end() ? std::string() : named->second;
    serve_.eventLog().add({{"kind", "send"}, {"run", serve_.currentRun()}, {"command", number}, {"name", name}});
    Int32 code = 0;
    if (device_) {
        code = device_->transact(number, definition);
    } else if (auto answer = host_.responses.find(number); answer != host_.responses.end()) {
        code = answer->second;
    }
    // The host reads whether the run was aborted after every send.
    if (serve_.abortRequested()) host_.abortRequested = true;
    if (code != 0) {
        session::ReportedCode reported = session::meaning(definition, number, name, code);
        serve_.eventLog().add({{"kind", "response"},
                               {"run", serve_.currentRun()},
                               {"command", number},
                               {"name", name},
                               {"code", code},
                               {"description", reported.description}});
    }
    return code;
}

ServeHost::ServeHost(Host& host, Ptr<IKernelInformation> information, std::shared_ptr<Device> device,
                     std::string connection, Host* offline)
    : host_(host),
      information_(std::move(information)),
      link_(std::dynamic_pointer_cast<hart::DeviceLink>(device)),
      connection_(std::move(connection)) {
    {
        HostLock lock(*this);
        // A server runs for long: keep no record of host calls.
        host_.record(false);
        host_.clearCalls();
        if (link_) connectionState_ = "online";
        logged_ = std::make_shared<LoggedDevice>(*this, host_.state(), std::move(device));
        host_.connect(logged_);
        live_ = std::make_unique<Values>(host_, link_ != nullptr);
        live_->refreshes = session::learnRefreshes(host_);
        if (link_) releaseHostOnTheWire(*link_);
    }
    if (offline) {
        HostLock lock(*this, *offline);
        offline->record(false);
        offline->clearCalls();
        offline->connect(nullptr);  // the host's own answers: the offline dataset reaches no device
        offline_ = std::make_unique<Values>(*offline, false);
        offline_->refreshes = session::learnRefreshes(*offline);
    }
}

ServeHost::~ServeHost() {
    {
        std::lock_guard lock(samplerMutex_);
        samplerStops_ = true;
    }
    samplerWakes_.notify_all();
    if (sampler_.joinable()) sampler_.join();
    if (connector_.joinable()) connector_.join();
    activities_.join();
    endLoopTest("the server stops");
    {
        HostLock lock(*this);
        loopTest_.reset();  // one more try to leave, when the last one failed
    }
    if (link_) {
        link_->setConnectionListener(nullptr);
        link_->setAroundWire(nullptr);
    }
    // The logged device refers to this object: the host's sends go back to its own answers.
    HostLock lock(*this);
    host_.connect(nullptr);
    // The link's transport may report its state from a thread of its own until the link ends.
    logged_.reset();
    link_.reset();
}

void ServeHost::releaseHostOnTheWire(hart::DeviceLink& link) {
    link.setAroundWire([this](const std::function<hart::Bytes()>& onTheWire) {
        // Called with the host mutex held, as every use of the link.
        struct Retake {
            ServeHost& serve;
            ~Retake() {
                serve.hostMutex_.lock();
                serve.host_.makeCurrent();
            }
        };
        hostMutex_.unlock();
        Retake retake{*this};
        device_.betweenExchanges();
        return onTheWire();
    });
}

ServeHost::Values* ServeHost::valuesOf(Dataset dataset) {
    if (dataset == Dataset::Live) return live_.get();
    if (offline_) return offline_.get();
    // Without a host of its own the offline tree may edit the live values only when no device
    // stands behind them.
    return link_ ? nullptr : live_.get();
}

void ServeHost::logExchange(const hart::Exchange& exchange) {
    log_.add({{"kind", "send"}, {"run", 0}, {"command", exchange.command}, {"name", exchange.name}});
    if (exchange.commStatus) {
        log_.add({{"kind", "comm-error"}, {"command", exchange.command}, {"name", exchange.name},
                  {"status", exchange.commStatus}});
        return;
    }
    if (exchange.responseCode == 0) return;
    session::ReportedCode reported = session::meaning(host_, exchange.command, exchange.name, exchange.responseCode);
    log_.add({{"kind", "response"}, {"run", 0}, {"command", exchange.command}, {"name", exchange.name},
              {"code", exchange.responseCode}, {"description", reported.description}});
}

}  // namespace ddhost::serve
