/*
 * Turns the command-line arguments into Options and prints the usage text. parseOptions walks the
 * arguments once: bare flags set a field, every other --option consumes the next argument as its
 * value, checked by number or decimal, and --code and --drop go through faultsFor to the device's
 * faults or to one sub-device's. Once all are read it checks the combinations and the bind
 * address, throwing UsageError at the first problem; --help and --version return at once and skip
 * those checks.
 */
#include "tools/ddsim/Options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "tools/ddsim/Gateway.h"

namespace ddsim {

namespace {

// A whole number from 0 to `highest`, decimal or with a 0x prefix hexadecimal.
unsigned number(std::string_view text, unsigned highest, const std::string& option) {
    // A 0x or 0X prefix switches to base 16; the prefix alone leaves the text empty, which the
    // check below rejects.
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    // from_chars takes no sign or spaces, so "-1" and " 5" fail, an overflow sets ec, and the end
    // check rejects trailing text: with highest 255, "0x1F" gives 31 while "12a" and "300" throw.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > highest) {
        throw UsageError(option + " needs a whole number from 0 to " + std::to_string(highest));
    }
    return value;
}

// A decimal number from 0 to `highest`.
double decimal(const std::string& text, double highest, const std::string& option) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The negated range test also rejects NaN; text such as "1e2" parses, and the message shows
    // highest as a whole number.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(value >= 0 && value <= highest)) {
        throw UsageError(option + " needs a number from 0 to " + std::to_string(static_cast<int>(highest)));
    }
    return value;
}

// Command 48 carries six device-specific status bytes.
constexpr std::size_t commandStatusBytes = 6;

bool isLoopback(const std::string& address) {
    in_addr a{};
    return ::inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// The faults that `--code` or `--drop` VALUE adds to: a sub-device's for "SUB/...", else the
// device's (every sub-device's); and VALUE without the prefix.
std::pair<Faults&, std::string> faultsFor(Options& options, const std::string& value, const std::string& option) {
    // Splits at the first slash: "3/48=16" gives sub-device 3 and "48=16"; SUB is checked only
    // against 256 here, its match with --gateway comes after the loop.
    const std::size_t slash = value.find('/');
    if (slash == std::string::npos) return {options.faults, value};
    const unsigned sub = number(value.substr(0, slash), Gateway::mostSubDevices, option);
    if (sub == 0) throw UsageError(option + " " + value + ": sub-devices are numbered from 1");
    // operator[] creates the sub-device's entry on first use, which is what the later --gateway
    // check looks at; the returned reference points into options.
    return {options.subDeviceFaults[sub], value.substr(slash + 1)};
}

}  // namespace

Options parseOptions(std::span<char* const> args) {
    Options options;
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string option = args[at];
        // --help and --version win over anything after them: they return before later arguments
        // are read and before any combination check.
        if (option == "-h" || option == "--help") {
            options.help = true;
            return options;
        }
        if (option == "--version") {
            options.version = true;
            return options;
        }
        if (option == "--allow-remote") {
            options.allowRemote = true;
            continue;
        }
        if (option == "--echo-loss") {
            options.tank.echoLoss = true;
            continue;
        }
        if (option == "--serial") {
            options.serial = true;
            continue;
        }
        if (option == "--udp") {
            options.udp = true;
            continue;
        }
        if (option == "--allow-plaintext") {
            options.allowPlaintext = true;
            continue;
        }
        // Anything not matched above must be an --option followed by a value; the value is
        // consumed with ++at, so it is never read as an option itself, even when it starts with
        // --.
        if (!option.starts_with("--")) throw UsageError("unexpected argument " + option + " (see ddsim --help)");
        if (at + 1 == args.size()) throw UsageError(option + " needs a value (see ddsim --help)");
        const std::string value = args[++at];
        // 255 is the highest byte value, the bound for command numbers, response codes and status
        // bytes.
        constexpr unsigned byte = 255;
        if (option == "--port") {
            // 0 passes; the usage text gives it as asking for a free port.
            options.port = static_cast<std::uint16_t>(number(value, 65535, option));
        } else if (option == "--bind") {
            // Only the IPv4 form is checked here; whether the address is loopback is checked after
            // the loop, since --allow-remote may come later.
            in_addr a{};
            if (::inet_pton(AF_INET, value.c_str(), &a) != 1) throw UsageError("--bind needs an IPv4 address");
            options.bindAddress = value;
        } else if (option == "--code") {
            // "--code 2/48=16" sets response code 16 for command 48 on sub-device 2; repeating a
            // command overwrites its code, and a missing = is caught before any number is read.
            auto [faults, rest] = faultsFor(options, value, option);
            std::size_t eq = rest.find('=');
            if (eq == std::string::npos) throw UsageError("--code needs COMMAND=CODE");
            auto command = static_cast<std::uint8_t>(number(rest.substr(0, eq), byte, option));
            faults.forcedCodes[command] = static_cast<std::uint8_t>(number(rest.substr(eq + 1), byte, option));
        } else if (option == "--status") {
            // Unlike --code and --drop, --status takes no SUB/ prefix and always goes to the
            // shared faults.
            options.faults.extraStatus = static_cast<std::uint8_t>(number(value, byte, option));
        } else if (option == "--delay") {
            options.delayMs = number(value, std::numeric_limits<int>::max(), option);
        } else if (option == "--max-sessions") {
            // A value of 0 passes number and is then rejected on its own.
            options.maxSessions = number(value, 1024, option);
            if (options.maxSessions == 0) throw UsageError("--max-sessions needs a number from 1");
        } else if (option == "--max-idle") {
            options.maxIdleMs = number(value, std::numeric_limits<int>::max(), option);
            if (options.maxIdleMs == 0) throw UsageError("--max-idle needs a number from 1");
        } else if (option == "--drop") {
            auto [faults, rest] = faultsFor(options, value, option);
            faults.droppedCommands.insert(static_cast<std::uint8_t>(number(rest, byte, option)));
        } else if (option == "--drop-every") {
            options.faults.dropEvery = number(value, std::numeric_limits<unsigned>::max(), option);
            if (options.faults.dropEvery == 0) throw UsageError("--drop-every needs a number from 1");
        } else if (option == "--status48") {
            std::size_t from = 0;
            // Splits at every comma, including a final piece after the last one: "1,0x20" gives 1
            // and 32, while a trailing comma or an empty value yields an empty piece that number
            // rejects.
            while (from <= value.size()) {
                std::size_t comma = std::min(value.find(',', from), value.size());
                options.command48.push_back(static_cast<std::uint8_t>(number(value.substr(from, comma - from), byte, option)));
                from = comma + 1;
            }
            // Repeated --status48 options append to the same list, so the six-byte limit counts
            // them together; it is checked only after the pieces are parsed.
            if (options.command48.size() > commandStatusBytes) {
                throw UsageError("--status48 takes at most " + std::to_string(commandStatusBytes) + " bytes");
            }
        } else if (option == "--fill-rate") {
            // The three tank values share the range 0 to 1000.
            options.tank.fillRate = decimal(value, 1000, option);
        } else if (option == "--drain-rate") {
            options.tank.drainRate = decimal(value, 1000, option);
        } else if (option == "--level-noise") {
            options.tank.noise = decimal(value, 1000, option);
        } else if (option == "--line") {
            // "real", its name from when only the loop had it, means 1200.
            if (value != "1200" && value != "real" && value != "fast") throw UsageError("--line needs 1200 or fast");
            // Both 1200 and real turn the timing on; only fast turns it off.
            options.line.realTiming = value != "fast";
        } else if (option == "--devices") {
            options.devices = number(value, 64, option);
            if (options.devices == 0) throw UsageError("--devices needs a number from 1 to 64");
        } else if (option == "--gateway") {
            // Sub-devices run from 1 to Gateway::mostSubDevices, the same bound faultsFor applies
            // to SUB.
            options.gateway = number(value, Gateway::mostSubDevices, option);
            if (options.gateway == 0) throw UsageError("--gateway needs a number from 1 to 256");
        } else if (option == "--burst") {
            options.burstCommand = static_cast<std::uint8_t>(number(value, byte, option));
        } else if (option == "--burst-period") {
            // The period must be 10 to 60000 ms; number checks the top and the lower bound is
            // tested here.
            options.line.burstPeriodMs = number(value, 60000, option);
            if (options.line.burstPeriodMs < 10) throw UsageError("--burst-period needs a number from 10 to 60000");
        } else if (option == "--restart-time") {
            options.restartMs = number(value, 60000, option);
        } else if (option == "--noise") {
            double rate = -1;
            // Must parse completely to a value from 0 to 1; 0.25 garbles about a quarter of the
            // frames sent, by the draw in Loop::send.
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), rate);
            if (ec != std::errc() || end != value.data() + value.size() || rate < 0 || rate > 1) {
                throw UsageError("--noise needs a share of frames from 0 to 1");
            }
            options.line.noise = rate;
        } else if (option == "--psk-identity") {
            // Either PSK option creates the psk entry, so they may come in any order; the check
            // after the loop requires both.
            if (value.empty()) throw UsageError("--psk-identity needs an identity");
            if (!options.psk) options.psk.emplace();
            options.psk->identity = value;
        } else if (option == "--psk-key-file") {
            if (!options.psk) options.psk.emplace();
            options.psk->keyFile = value;
        } else if (option == "--diagnostic") {
            options.diagnosticCode = static_cast<std::uint16_t>(number(value, 0xFFFF, option));
        } else {
            throw UsageError("unknown option " + option + " (see ddsim --help)");
        }
    }
    // Loop-only options are spotted by their values, so --devices 1 or --noise 0 without --serial
    // pass unnoticed.
    const bool loopOption = options.devices != 1 || options.line.noise > 0;
    if (loopOption && !options.serial) throw UsageError("--devices and --noise need --serial");
    // A key needs both the identity and the key file; the key file itself is read later, by
    // PskServer.
    if (options.psk && (options.psk->identity.empty() || options.psk->keyFile.empty())) {
        throw UsageError("--psk-identity and --psk-key-file go together");
    }
    if (options.allowPlaintext && !options.psk) throw UsageError("--allow-plaintext needs --psk-identity");
    // With a key, UDP sessions would be plaintext, so UDP is only allowed when plaintext is.
    if (options.psk && options.udp && !options.allowPlaintext) {
        throw UsageError("--udp with a key needs --allow-plaintext: UDP sessions are plaintext only (no DTLS)");
    }
    if (options.serial && (options.udp || options.psk)) throw UsageError("--udp and --psk-identity are for HART-IP, not --serial");
    if (options.gateway != 0 && options.serial) throw UsageError("--gateway is a HART-IP server's: not with --serial");
    // subDeviceFaults is ordered by sub-device number, so its last key is the highest SUB named:
    // --code 5/0=16 with --gateway 4 is refused, and without --gateway (0) any SUB is.
    if (!options.subDeviceFaults.empty() && options.subDeviceFaults.rbegin()->first > options.gateway) {
        throw UsageError("--code and --drop SUB/...: sub-device " + std::to_string(options.subDeviceFaults.rbegin()->first) +
                         " needs --gateway with as many");
    }
    // The device takes writes from anyone who reaches it, so it stays on loopback unless asked.
    if (!isLoopback(options.bindAddress) && !options.allowRemote) {
        throw UsageError("--bind " + options.bindAddress +
                         " would make the device reachable from other machines; add --allow-remote to mean it");
    }
    return options;
}

void printUsage(std::ostream& out) {
    // Only writes the fixed text; its exit codes are those run returns, 2 for UsageError and
    // KeyFileError and 1 for system errors.
    out << "usage: ddsim [OPTIONS]\n"
           "\n"
           "A simulated Sondrel II (Orvane, device type 12, revision 2): a HART-IP server that answers\n"
           "the device's HART commands from its own state. The first line on stdout is\n"
           "\"ddsim listening on ADDRESS:PORT\". SIGINT or SIGTERM end it.\n"
           "\n"
           "options:\n"
           "  --port N          TCP port (default 5094; 0: a free port)\n"
           "  --bind ADDR       IPv4 address to listen on (default 127.0.0.1)\n"
           "  --allow-remote    allow a --bind address outside 127.0.0.0/8\n"
           "  --udp             HART-IP over UDP as well, on the same port number\n"
           "  --psk-identity ID with --psk-key-file FILE (the key in hex, a file only its owner may\n"
           "  --psk-key-file F  read): HART-IP version 2 over TLS with that pre-shared key; plaintext\n"
           "                    sessions are refused unless --allow-plaintext\n"
           "  --allow-plaintext with a key: plaintext (version 1) sessions as well\n"
           "  --code CMD=RC     answer command CMD with response code RC (repeatable); an error code\n"
           "                    leaves the command undone, a warning code (8, 14, ...) keeps its data\n"
           "  --status BYTE     device status bits to add to every reply (0x.. for hexadecimal)\n"
           "  --delay MS        delay every HART reply by MS milliseconds\n"
           "  --line 1200|fast  1200: every exchange takes its time on a 1200-baud loop: the request's\n"
           "                    and the reply's characters at 11 bits each with 5 preambles, and a\n"
           "                    turnaround of 20 ms (over HART-IP the reply waits for it, with --serial\n"
           "                    the terminal carries it); fast (default): no such time; real: 1200\n"
           "  --max-sessions N  sessions at once (default 16); a new one closes the one idle longest\n"
           "  --max-idle MS     the longest inactivity time a session gets, also when its client asks\n"
           "                    for none (default 300000)\n"
           "  --drop CMD        carry out command CMD but lose its reply (repeatable)\n"
           "  --drop-every N    lose every N-th reply\n"
           "  --status48 B,...  the device-specific status bytes of command 48 (1 to 6 bytes, 0x.. for\n"
           "                    hexadecimal); a byte other than 0 sets \"more status available\"\n"
           "  --diagnostic N    the diagnostic code the device reports (0 to 65535)\n"
           "  --serial          on a HART loop behind a pseudo-terminal instead of HART-IP; the first\n"
           "                    line is \"ddsim on the loop at PATH\"\n"
           "  --gateway N       an I/O system (gateway or multiplexer) with N sub-devices (1 to 256)\n"
           "                    instead of the device: commands 74, 84 and 77; sub-device k on card\n"
           "                    (k-1)/16, channel (k-1)%16, tag LT-(200+k), its own device id; every\n"
           "                    eighth of another device type (tag XT-...)\n"
           "                    --code SUB/CMD=RC and --drop SUB/CMD: faults of sub-device SUB alone\n"
           "  --devices N       N devices on the loop at polling addresses 0 to N-1 (default 1), each\n"
           "                    with its own state, device id and tag\n"
           "  --burst CMD       the device (on a loop the one at polling address 0) starts in burst\n"
           "                    mode with command CMD; commands 108 and 109 change that. A bursting\n"
           "                    device sends the command's reply unasked: on the loop as a burst frame,\n"
           "                    over HART-IP (TCP) as a publish message to every session\n"
           "  --burst-period MS every MS milliseconds (default 500, at least 10)\n"
           "  --restart-time MS a master reset (command 42) keeps the device silent for MS\n"
           "                    milliseconds (default 1500), then its first reply reports a cold start\n"
           "  --noise RATE      the share of frames (0 to 1) sent with one character garbled\n"
           "  -h, --help        this text\n"
           "  --version         the version of ddsim\n"
           "\n"
           "the tank (still by default, at its factory level of 2.75 m):\n"
           "  --fill-rate R     the level rises by R per minute (distance unit) up to the full\n"
           "                    calibration, then drains\n"
           "  --drain-rate R    the level falls by R per minute down to empty (default: the fill rate)\n"
           "  --level-noise N   the measured level varies by up to N either way\n"
           "  --echo-loss       no echo: the device reports a malfunction and \"SIGNAL NOT USABLE\",\n"
           "                    the loop current goes to its 3.6 mA alarm\n"
           "\n"
           "exit codes: 0 stopped by a signal, --help or --version; 1 cannot listen (or open the\n"
           "pseudo-terminal); 2 wrong arguments\n";
}

}  // namespace ddsim
