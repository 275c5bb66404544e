// ddhost serve: the browser host. Loads the component as the other data-model commands do and
// serves its page and JSON API until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <iostream>
#include <thread>

#include "session/RecentDevices.h"
#include "tools/ddhost/Audit.h"
#include "tools/ddhost/Datasets.h"
#include "tools/ddhost/Device.h"
#include "tools/ddhost/serve/ServeAddresses.h"
#include "tools/ddhost/serve/ServeAuth.h"
#include "tools/ddhost/serve/ServeHost.h"
#include "tools/ddhost/serve/ServeHttp.h"
#include "tools/ddhost/Session.h"
#include "tools/ddhost/Values.h"

namespace ddhost {

namespace {

int portNumber(const std::string& text) {
    int v = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < 0 || v > 65535) {
        throw Failure(ExitUsage, "serve: --port " + text + ": expected a port number from 0 to 65535");
    }
    return v;
}

// SIGINT and SIGTERM end the server. They are blocked from the start, before any thread is
// started (the transport's keep-alive timer, the server's workers inherit the mask), and taken by
// one thread that waits for them once the server exists.
class StopOnSignal {
public:
    StopOnSignal() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    }
    void stops(serve::WebServer& server) {
        waiter_ = std::thread([this, &server] {
            int signal = 0;
            sigwait(&signals_, &signal);
            if (!released_) server.stop();
        });
    }
    // Ends the waiter without touching the server; called before the server goes, so that a late
    // wake-up never reaches a server that no longer exists.
    void release() {
        if (!waiter_.joinable()) return;
        released_ = true;
        pthread_kill(waiter_.native_handle(), SIGTERM);
        waiter_.join();
    }
    ~StopOnSignal() { release(); }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    sigset_t signals_;
    std::atomic<bool> released_{false};
    std::thread waiter_;
};

// Releases the signal waiter when the scope of the server it stops ends, before the server does.
struct ReleaseOnExit {
    StopOnSignal& stopper;
    ~ReleaseOnExit() { stopper.release(); }
};

// Where a server bound with --bind is reached, and, on a terminal only, the link that carries the
// token with its QR code for a phone: the token never goes to a file or a pipe that stdout may be.
void showRemoteAccess(std::ostream& out, const serve::ServeOptions& options, int port) {
    const std::vector<std::string> addresses = serve::reachableAddresses(options.address);
    for (const std::string& address : addresses) out << "  reachable at http://" << address << ":" << port << "/\n";
    if (!options.token) return;
    if (::isatty(STDOUT_FILENO) != 1) {
        out << "  the link that carries the token is shown on a terminal only" << std::endl;
        return;
    }
    const std::string link = "http://" + addresses.front() + ":" + std::to_string(port) + "/#token=" + *options.token;
    out << "open this link on a phone (it carries the token: share it with no one):\n  " << link << "\n";
    try {
        out << serve::terminalQrCode(link);
    } catch (const std::exception&) {
        // A link too long for a QR code is shown as text only.
    }
    out << std::flush;
}

}  // namespace

int runServe(Context& context, const Args& args) {
    SessionOptions session;
    serve::ServeOptions options;
    std::optional<std::string> bind, tokenFile, newTokenFile, datasetFile;
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (session.take(args, at)) continue;
        if (auto port = optionValue(args, at, "--port")) {
            options.port = portNumber(*port);
        } else if (auto address = optionValue(args, at, "--bind")) {
            if (address->empty()) throw Failure(ExitUsage, "serve: --bind needs an address");
            bind = *address;
        } else if (auto file = optionValue(args, at, "--token-file")) {
            tokenFile = *file;
        } else if (auto dataset = optionValue(args, at, "--dataset")) {
            if (dataset->empty()) throw Failure(ExitUsage, "serve: --dataset needs a file");
            datasetFile = *dataset;
        } else if (auto newFile = optionValue(args, at, "--new-token")) {
            newTokenFile = *newFile;
        } else if (auto lang = optionValue(args, at, "--lang")) {
            options.language = checkedLanguage("serve", *lang);
        } else {
            throw Failure(ExitUsage, "serve: unexpected argument " + args[at]);
        }
    }
    if (newTokenFile) {
        if (bind || tokenFile) {
            throw Failure(ExitUsage,
                          "serve: --new-token writes a token and ends; start the server with --bind and --token-file after it");
        }
        try {
            serve::writeNewTokenFile(*newTokenFile);
        } catch (const std::exception& e) {
            throw Failure(ExitFailed, std::string("serve: ") + e.what());
        }
        context.out << "a new token is in " << *newTokenFile << std::endl;
        return ExitOk;
    }
    // Loopback needs no token; any address given with --bind needs one, read from a file so
    // that it shows in no process listing.
    if (bind.has_value() != tokenFile.has_value()) {
        throw Failure(ExitUsage, "serve: --bind and --token-file go together (without them the server listens on 127.0.0.1)");
    }
    if (bind) {
        options.address = *bind;
        try {
            options.token = serve::readTokenFile(*tokenFile);
        } catch (const std::exception& e) {
            throw Failure(ExitUsage, std::string("serve: ") + e.what());
        }
    }

    StopOnSignal stopper;
    Session loaded(context, session);
    QBXHartComps::memory::Host& host = loaded.host();
    auto information = loaded.create<QBXHartComps::IKernelInformation>(progIdKernelInformation);
    // Without a device the page says so in its own words, and opens on the device picker.
    const std::string connection = context.device ? context.device->text() : "";
    // A dataset file is read before the server starts: a file refused ends the command, and
    // nothing is written.
    const session::DatasetComponent component = componentIdentity(context, loaded);
    std::optional<session::Dataset> opened;
    if (datasetFile) opened = loadDataset(*datasetFile, component);
    std::optional<Failure> deviceFailure;
    session::AuditTrail trail(auditFile(context));
    {
        // The offline tree edits a host of its own, which no device ever stands behind.
        serve::ServeHost served(host, std::move(information), nullptr, connection, &loaded.offlineHost());
        served.recordChanges(trail, pageUser());
        try {
            served.offlineFile(component, datasetFile ? std::optional<std::filesystem::path>(*datasetFile) : std::nullopt,
                               opened);
        } catch (const session::DatasetError& e) {
            throw Failure(ExitUsage, "serve: " + *datasetFile + ": " + e.what() + "; nothing was written");
        }
        // The page's device picker connects as --device does, to a device at the address chosen.
        served.devicePicking({linkOptions(context), context.timeouts, context.timeoutGiven, session::recentDevicesFile()});
        // The trend's samples come from the server's own reads, once a second, whoever watches.
        served.startSampling(std::chrono::seconds(1));
        serve::WebServer server(served, options);
        int port = 0;
        try {
            port = server.bind();
        } catch (const std::exception& e) {
            throw Failure(ExitFailed, std::string("serve: ") + e.what());
        }
        std::string shown = options.address.find(':') == std::string::npos ? options.address : "[" + options.address + "]";
        context.out << "serving on http://" << shown << ":" << port << "/" << std::endl;
        if (bind) showRemoteAccess(context.out, options, port);
        stopper.stops(server);
        ReleaseOnExit release{stopper};

        // The server listens at once; the page shows the progress of connecting and uploading. A
        // device that cannot be reached, or is another one, ends the server.
        std::thread connector;
        if (context.device) {
            served.connecting();
            connector = std::thread([&] {
                try {
                    served.attachDevice(std::make_shared<QBXHartComps::hart::DeviceLink>(
                        host, QBXHartComps::hart::openTransport(*context.device, context.timeouts),
                        linkOptions(context)));
                } catch (const QBXHartComps::hart::LinkError& e) {
                    deviceFailure = DeviceConnection::deviceFailure(e);
                    server.stop();
                }
            });
        }
        const bool listened = server.listen();
        if (connector.joinable()) connector.join();
        if (deviceFailure) throw *deviceFailure;
        if (!listened) throw Failure(ExitFailed, "serve: the server stopped unexpectedly");
    }
    loaded.reportDiagnostics();
    reportAuditFailure(trail);
    return ExitOk;
}

}  // namespace ddhost
