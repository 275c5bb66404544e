#pragma once
// The command line of ddsim.
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>

#include "tools/ddsim/Loop.h"
#include "tools/ddsim/Responder.h"
#include "tools/ddsim/Tls.h"

namespace ddsim {

struct Options {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 5094;  // the HART-IP port
    bool allowRemote = false;
    unsigned delayMs = 0;
    unsigned maxSessions = 16;        // beyond it, the session idle longest is closed
    unsigned maxIdleMs = 300000;      // the longest inactivity time a session gets
    Faults faults;
    Bytes command48;                       // the first bytes of command 48's reply; empty: none given
    std::optional<std::uint16_t> diagnosticCode;
    TankOptions tank;
    bool udp = false;     // HART-IP over UDP too, on the TCP port's number
    std::optional<PskOptions> psk;  // version 2 over TLS with this key
    bool allowPlaintext = false;    // with a key: plaintext sessions as well
    bool serial = false;  // on a loop behind a pseudo-terminal instead of HART-IP
    LineOptions line;
    unsigned devices = 1;  // on the loop, at polling addresses 0 to devices - 1
    std::optional<std::uint8_t> burstCommand;  // the (first) device starts in burst mode with this command
    unsigned restartMs = 1500;  // a master reset keeps the device silent this long
    unsigned gateway = 0;  // over HART-IP: an I/O system with this many sub-devices; 0: the device itself
    std::map<unsigned, Faults> subDeviceFaults;  // by sub-device, besides `faults`
    bool help = false;
    bool version = false;
};

// A command line that ddsim cannot run with; the text says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options parseOptions(std::span<char* const> args);  // the arguments after the program name
void printUsage(std::ostream& out);

}  // namespace ddsim
