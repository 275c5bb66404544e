// ddsim: a simulated Sondrel II behind a HART-IP server or on a serial loop, written from the HART command layouts
// alone, so that a host and this device check each other.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "qbx/Version.h"
#include "tools/ddsim/FactorySettings.h"
#include "tools/ddsim/Gateway.h"
#include "tools/ddsim/Loop.h"
#include "tools/ddsim/Options.h"
#include "tools/ddsim/Responder.h"
#include "tools/ddsim/Server.h"
#include "tools/ddsim/Tls.h"
#include "tools/ddsim/UdpServer.h"

namespace {

// Write end of the stop pipe; it is set before the handlers are installed, so a signal never finds
// it at -1.
int stopWriteFd = -1;

// A byte in the stop pipe wakes the server and every session; nobody reads it.
void requestStop(int) {
    char byte = 1;
    // The pipe is non-blocking, so a full pipe makes write fail instead of hanging in the handler;
    // the bytes already in it keep the read end readable anyway.
    [[maybe_unused]] ssize_t n = ::write(stopWriteFd, &byte, 1);
}

int run(int argc, char** argv) {
    ddsim::Options options;
    try {
        // Skips the program name; any UsageError ends the run with exit code 2.
        options = ddsim::parseOptions({argv + 1, static_cast<std::size_t>(argc - 1)});
    } catch (const ddsim::UsageError& e) {
        std::cerr << "ddsim: " << e.what() << "\n";
        return 2;
    }
    if (options.help) {
        ddsim::printUsage(std::cout);
        return 0;
    }
    if (options.version) {
        std::cout << "ddsim " << qbx::version << "\n";
        return 0;
    }

    int stopPipe[2];
    // Nobody reads the stop byte, so once written the read end stays readable for every serve call
    // handed stopPipe[0]: the loop, the TCP server and the UDP thread.
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("ddsim: pipe");
        return 1;
    }
    stopWriteFd = stopPipe[1];
    // Ignoring SIGPIPE below makes a write to a closed connection fail with an error instead of
    // ending the process.
    struct sigaction onStop {};
    onStop.sa_handler = requestStop;
    sigemptyset(&onStop.sa_mask);
    ::sigaction(SIGINT, &onStop, nullptr);
    ::sigaction(SIGTERM, &onStop, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // Serial mode builds options.devices separate devices, device i at polling address i, and only
    // the first can start bursting; devices owns them and loopDevices only points at them, so both
    // must outlive the loop.
    if (options.serial) {
        std::vector<std::unique_ptr<ddsim::Responder>> devices;
        std::vector<ddsim::Responder*> loopDevices;
        for (unsigned i = 0; i < options.devices; ++i) {
            ddsim::Device device = ddsim::withStatus(ddsim::factoryDevice(), options.command48, options.diagnosticCode);
            if (i == 0 && options.burstCommand) device = ddsim::bursting(std::move(device), *options.burstCommand);
            devices.push_back(std::make_unique<ddsim::Responder>(ddsim::onLoop(std::move(device), i), options.faults,
                                                                 ddsim::TankOptions{},
                                                                 std::chrono::milliseconds(options.restartMs)));
            loopDevices.push_back(devices.back().get());
        }
        try {
            // The constructor throws std::system_error when the pseudo-terminal cannot be opened,
            // which gives exit code 1.
            ddsim::Loop loop(loopDevices, options.line);
            std::cout << "ddsim on the loop at " << loop.path() << std::endl;
            loop.serve(stopPipe[0]);
        } catch (const std::system_error& e) {
            std::cerr << "ddsim: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    std::unique_ptr<ddsim::PskServer> psk;
    try {
        // A key file that cannot be used counts as a wrong argument: exit code 2.
        if (options.psk) psk = std::make_unique<ddsim::PskServer>(*options.psk);
    } catch (const ddsim::KeyFileError& e) {
        std::cerr << "ddsim: " << e.what() << "\n";
        return 2;
    }
    std::unique_ptr<ddsim::Responder> responder;
    if (options.gateway != 0) {
        // The gateway gets only the faults and tank options; the burst command, command 48 bytes,
        // diagnostic code and restart time go to the single device alone.
        responder = std::make_unique<ddsim::Gateway>(options.gateway, options.faults, options.subDeviceFaults, options.tank);
    } else {
        ddsim::Device device = ddsim::withStatus(ddsim::factoryDevice(), options.command48, options.diagnosticCode);
        if (options.burstCommand) device = ddsim::bursting(std::move(device), *options.burstCommand);
        responder = std::make_unique<ddsim::Responder>(std::move(device), options.faults, options.tank,
                                                       std::chrono::milliseconds(options.restartMs));
    }
    const ddsim::ReplyTiming timing{options.delayMs, options.line.realTiming};
    const ddsim::SessionLimits limits{options.maxSessions, options.maxIdleMs, options.line.burstPeriodMs};
    // Plaintext sessions are allowed when there is no key, or with a key only under
    // --allow-plaintext.
    ddsim::Server server(*responder, timing, limits, {psk.get(), !psk || options.allowPlaintext});
    ddsim::UdpServer udp(*responder, timing, limits);
    std::thread udpThread;
    int code = 0;
    try {
        // listen returns the port actually bound, which differs from options.port when that is 0;
        // UDP then listens on that same number.
        std::uint16_t port = server.listen(options.bindAddress, options.port);
        if (options.udp) {
            udp.listen(options.bindAddress, port);
            udpThread = std::thread([&] {
                try {
                    udp.serve(stopPipe[0]);
                } catch (const std::system_error& e) {
                    std::cerr << "ddsim: " << e.what() << "\n";
                }
            });
        }
        std::cout << "ddsim listening on " << options.bindAddress << ":" << port << std::endl;
        server.serve(stopPipe[0]);
    } catch (const std::system_error& e) {
        std::cerr << "ddsim: " << e.what() << "\n";
        // Writes the stop byte so a UDP thread already started returns from serve and the join
        // below can finish.
        requestStop(0);
        code = 1;
    }
    // The thread's lambda refers to udp and stopPipe by reference, so it must end before they go
    // out of scope.
    if (udpThread.joinable()) udpThread.join();
    return code;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
