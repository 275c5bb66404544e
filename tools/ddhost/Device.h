#pragma once
// The device given with --device: a HART-IP session linked to the session's host, and how the
// exchanges with the device and the values they carried are shown, as text or as JSON.
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "wire/HartCodec.h"
#include "wire/HartLink.h"
#include "hostlib/Json.h"
#include "session/ResponseCodes.h"
#include "session/ValueState.h"
#include "tools/ddhost/Session.h"
#include "tools/ddhost/Values.h"

namespace ddhost {

// How ddhost's device link finds and checks the device: the polling address or tag given, and
// the identity that the component's registration names. Failure(ExitRegistry) when the
// registration names no device.
QBXHartComps::hart::LinkOptions linkOptions(const Context& context);

// One line on stderr that shows how far long work is, rewritten in place; cleared at the end.
class ProgressLine {
public:
    explicit ProgressLine(std::string what) : what_(std::move(what)) {}
    ~ProgressLine();
    void operator()(const QBXHartComps::hart::Progress& progress);

private:
    std::string what_;
    bool shown_ = false;
};

class DeviceConnection {
public:
    // Opens the HART-IP session and links the device to the session's host, with linkOptions().
    // Failure(ExitDevice) when the device cannot be reached. On a terminal (Context::progress) long
    // work shows a progress line.
    DeviceConnection(const Context& context, Session& session);
    // Takes the device away from the host again (method runs would send to nothing).
    ~DeviceConnection();
    DeviceConnection(const DeviceConnection&) = delete;
    DeviceConnection& operator=(const DeviceConnection&) = delete;

    QBXHartComps::hart::DeviceLink& link() { return *link_; }
    // The sends of method runs go to the device from now on.
    void connectHost();
    // For each send of method runs so far, in order: its exchanges, as [first, end) in the link's log.
    const std::vector<std::pair<std::size_t, std::size_t>>& sendExchanges() const;

    // Runs `talk` (exchanges with the device). A failure of the device or of the wire ends it and
    // comes back as the Failure to throw once what was exchanged so far has been shown:
    // ExitUsage for a request that cannot be built from the values given or a variable that no
    // command carries, ExitDevice for every other failure of the link (another device, the
    // transport, malformed replies, a communication error, a write whose outcome is unknown).
    template <class Talk>
    std::optional<Failure> attempt(const std::string& command, Talk&& talk) {
        try {
            talk();
            return std::nullopt;
        } catch (const QBXHartComps::hart::CodecError& e) {
            return Failure(ExitUsage, command + ": the request cannot be built: " + e.what());
        } catch (const QBXHartComps::hart::NotCarriedError& e) {
            return Failure(ExitUsage, command + ": " + e.what());
        } catch (const QBXHartComps::hart::IdentityError& e) {
            foreign_ = true;
            return deviceFailure(e);
        } catch (const QBXHartComps::hart::LinkError& e) {
            return deviceFailure(e);
        }
    }
    // Failure(ExitDevice) saying what went wrong with the device.
    static Failure deviceFailure(const QBXHartComps::hart::LinkError& e);

    // The English description of the exchange's response code in its command's response codes;
    // empty when the command has no such code.
    std::string description(const QBXHartComps::hart::Exchange& exchange);
    // Whether the response code is an error (not success, not a warning) for its command.
    bool refused(const QBXHartComps::hart::Exchange& exchange);

    // "command 0 read_unique_identifier: response code 0 "No specific error", device status 0x00";
    // a read by an index names the parameter it read: "command 144 read_unit_parameter for empty_value: ..."
    // Without the status byte and its bits unless `withStatus`.
    std::string line(const QBXHartComps::hart::Exchange& exchange, bool withStatus = true);
    // Every exchange of the link's log, one a line, then each variable that the exchanges from
    // `valuesFrom` on set (once, in the order first set) with its value and unit. The status bytes
    // of every reply are in the exchange lines and not repeated.
    void print(std::ostream& out, std::size_t valuesFrom);
    // Every exchange of the link's log, one a line, with the status bytes in the first line and
    // then only where the status differs from the exchange before.
    void printExchanges(std::ostream& out);
    // The values that the exchanges from `valuesFrom` on set, grouped by the menus that show them
    // (groupByMenu). The values that no menu shows (the description's helpers) only with `all`;
    // otherwise a last line says how many were left out.
    void printByMenu(std::ostream& out, std::size_t valuesFrom, bool all);
    // The same as one JSON document: {"exchanges": [...], "values": {...}, "states": {NAME: {source,
    // quality, time}}}.
    void printJson(std::ostream& out, std::size_t valuesFrom);
    // What the link's exchanges say of each value's source, quality and time, into `states`.
    void recordStates(session::ValueStore& states);
    // One exchange as a JSON object.
    void writeExchange(QBXHartComps::json::Writer& out, const QBXHartComps::hart::Exchange& exchange);

private:
    // What the exchange's response code means in its computed command.
    session::ReportedCode meaning(const QBXHartComps::hart::Exchange& exchange);
    // The values the exchanges from `from` on set, each once; none of a device that is not the
    // one the component describes: its answers mean something else.
    std::vector<std::string> updated(std::size_t from) const;
    // A value's line: its label, name, value and unit, marked where its quality is not good (the
    // device's status flags it, or a read of it failed).
    std::string valueLine(const std::string& name, const session::ValueStore& states);
    // The parameter that a read by an index variable read (the last value its reply set); empty
    // for other reads.
    std::string indexedParameter(const QBXHartComps::hart::Exchange& exchange);

    Session& session_;
    ValueFormatter show_;
    std::shared_ptr<ProgressLine> progress_;
    std::unique_ptr<QBXHartComps::hart::DeviceLink> link_;
    class Sends;
    std::shared_ptr<Sends> sends_;
    bool foreign_ = false;  // the identity check failed
};

}  // namespace ddhost
