// ddhost serve: the browser host. Loads the component as the other data-model commands do and
// serves its page and JSON API until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <iostream>
#include <thread>

#include "tools/ddhost/Device.h"
#include "tools/ddhost/ServeAuth.h"
#include "tools/ddhost/ServeHost.h"
#include "tools/ddhost/ServeHttp.h"
#include "tools/ddhost/Session.h"

namespace ddhost {

namespace {

constexpr std::string_view languages[] = {"en", "de", "fr", "it", "kt"};

int portNumber(const std::string& text) {
    int v = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < 0 || v > 65535) {
        throw Failure(ExitUsage, "serve: --port " + text + ": expected a port number from 0 to 65535");
    }
    return v;
}

// SIGINT and SIGTERM end the server: they are blocked on every thread (the mask is inherited by
// the threads started later) and taken by one thread that waits for them.
class StopOnSignal {
public:
    explicit StopOnSignal(serve::WebServer& server) {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        waiter_ = std::thread([signals, &server] {
            int signal = 0;
            sigwait(&signals, &signal);
            server.stop();
        });
    }
    ~StopOnSignal() {
        // The server ended by itself: wake the waiter.
        pthread_kill(waiter_.native_handle(), SIGTERM);
        waiter_.join();
    }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    std::thread waiter_;
};

}  // namespace

int runServe(Context& context, const Args& args) {
    SessionOptions session;
    serve::ServeOptions options;
    std::optional<std::string> bind, tokenFile, newTokenFile;
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (session.take(args, at)) continue;
        if (auto port = optionValue(args, at, "--port")) {
            options.port = portNumber(*port);
        } else if (auto address = optionValue(args, at, "--bind")) {
            if (address->empty()) throw Failure(ExitUsage, "serve: --bind needs an address");
            bind = *address;
        } else if (auto file = optionValue(args, at, "--token-file")) {
            tokenFile = *file;
        } else if (auto newFile = optionValue(args, at, "--new-token")) {
            newTokenFile = *newFile;
        } else if (auto lang = optionValue(args, at, "--lang")) {
            if (std::find(std::begin(languages), std::end(languages), *lang) == std::end(languages)) {
                throw Failure(ExitUsage, "serve: --lang " + *lang + ": expected en, de, fr, it or kt");
            }
            options.language = *lang;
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

    Session loaded(context, session);
    QBXHartComps::memory::Host& host = loaded.host();
    auto information = loaded.create<QBXHartComps::IKernelInformation>(progIdKernelInformation);
    std::shared_ptr<QBXHartComps::hart::DeviceLink> device;
    std::string connection = "in-memory host";
    if (context.device) {
        try {
            device = std::make_shared<QBXHartComps::hart::DeviceLink>(
                host, QBXHartComps::hart::openTransport(*context.device, context.timeouts),
                linkOptions(context));
            // The page starts from the device's values, and a write carries the ones that go
            // along with it (the unit of a matrix parameter, the texts of a tag).
            device->upload();
        } catch (const QBXHartComps::hart::LinkError& e) {
            throw DeviceConnection::deviceFailure(e);
        }
        connection = context.device->text();
    }
    int port = 0;
    {
        serve::ServeHost served(host, std::move(information), device, connection);
        serve::WebServer server(served, options);
        try {
            port = server.bind();
        } catch (const std::exception& e) {
            throw Failure(ExitFailed, std::string("serve: ") + e.what());
        }
        std::string shown = options.address.find(':') == std::string::npos ? options.address : "[" + options.address + "]";
        context.out << "serving on http://" << shown << ":" << port << "/" << std::endl;
        StopOnSignal stopper(server);
        if (!server.listen()) throw Failure(ExitFailed, "serve: the server stopped unexpectedly");
    }
    loaded.reportDiagnostics();
    return ExitOk;
}

}  // namespace ddhost
