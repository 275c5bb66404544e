// ddhost --device URL listen: the burst frames of a device in burst mode (on the loop, or
// published over HART-IP), decoded through the component's computed commands, as a front end
// shows a bursting device's values.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <ostream>

#include "wire/HartCodec.h"
#include "wire/HartIp.h"
#include "wire/HartSerial.h"
#include "session/CommandLookup.h"
#include "session/DeviceContext.h"
#include "tools/ddhost/Arguments.h"
#include "tools/ddhost/Device.h"

namespace ddhost {

namespace {

using namespace QBXHartComps;

// Parses a whole decimal number from 1 to highest; from_chars must consume every character, so "",
// "0", "7x" and values above highest all end in a usage failure.
unsigned positive(const std::string& option, const std::string& text, unsigned highest) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < 1 || v > highest) {
        throw Failure(ExitUsage, "listen: " + option + " " + text + ": expected a number from 1 to " + std::to_string(highest));
    }
    return v;
}

// The values a bursting device sends: those of commands 1 to 3 (the PV, the current and percent of
// range, the dynamic variables), the commands a device bursts.
std::vector<std::string> burstValues(memory::Host& host) {
    std::vector<std::string> out;
    for (const auto& [number, name] : host.state().commandsByNumber()) {
        // Only commands 1 to 3 count; a value carried by several of them is kept once, at the
        // place where it first appears.
        if (number < 1 || number > 3) continue;
        for (const std::string& value : hart::carriedBy(::session::inspectCommand(host, name)).reply)
            if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(value);
    }
    return out;
}

// Formats value as 0x followed by at least `digits` upper-case hex digits: hex(0x26, 2) gives
// "0x26" and hex(0x1F, 6) gives "0x00001F".
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

}  // namespace

int runListen(Context& context, const Args& args) {
    unsigned frames = 0, seconds = 0;  // 0: no limit
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (auto n = optionValue(args, at, "--frames")) {
            frames = positive("--frames", *n, 1000000);
        } else if (auto s = optionValue(args, at, "--seconds")) {
            seconds = positive("--seconds", *s, 86400);
        } else {
            throw Failure(ExitUsage, "listen: unexpected argument " + args[at]);
        }
    }
    // The identity the device options expect; its manufacturer and device type decide below
    // whether a frame's command from 128 up is decoded.
    const hart::DeviceIdentity expected = *linkOptions(context).expected;

    Session session(context, {});
    session.host().record(false);
    {
        // The values are shown in the device's formats, so its context is read before listening.
        DeviceConnection device(context, session);
        // A failure here only changes how values are shown: it is reported on stderr, and
        // listening goes on in the component's own formats.
        std::optional<Failure> failure = device.attempt("listen", [&] {
            device.link().identify();
            ::session::readContext(session.host(), device.link(), burstValues(session.host()));
        });
        if (failure)
            std::cerr << "ddhost: " << failure->what() << " (the values are shown in the component's own formats)\n";
    }
    ValueFormatter show(session.host(), "en");
    // The DeviceConnection of the block above has been destroyed by now, before this second
    // transport is opened for listening.
    std::unique_ptr<hart::Transport> transport;
    try {
        transport = hart::openTransport(*context.device, context.timeouts);
    } catch (const hart::LinkError& e) {
        throw DeviceConnection::deviceFailure(e);
    }
    // Only a loop port or a HART-IP client delivers burst frames; the casts tell which of the two
    // the URL opened.
    auto* loop = dynamic_cast<hart::SerialTransport*>(transport.get());
    auto* hartIp = dynamic_cast<hart::HartIpClient*>(transport.get());
    if (!loop && !hartIp) throw Failure(ExitUsage, "listen: burst frames are heard on a loop or over HART-IP");
    unsigned heard = 0;
    const auto onFrame = [&](const hart::Bytes& frame) {
        if (frames != 0 && heard == frames) return;  // the rest of what was read at once
        ++heard;
        // The delimiter's top bit marks a long frame, whose five address bytes put the command at
        // index 6; a short frame has one address byte and its command at index 2. The data starts
        // two bytes after the command, past the byte count.
        const bool longFrame = (frame[0] & 0x80) != 0;
        const std::size_t command = longFrame ? 6 : 2, data = command + 2;
        context.out << "burst frame";
        if (longFrame) {
            // The device id is the last three address bytes read big-endian, so 0x01 0x02 0x03
            // gives 0x010203; the manufacturer is the first address byte without its top two bits.
            const unsigned id = static_cast<unsigned>(frame[3] << 16 | frame[4] << 8 | frame[5]);
            context.out << " from manufacturer " << hex(frame[1] & 0x3F, 2) << ", device type " << hex(frame[2], 2)
                        << ", device id " << hex(id, 6);
        }
        // The command is one byte, so the number lies from 0 to 255.
        const auto number = static_cast<Int16>(frame[command]);
        const std::string name = session.host().state().commandName(number);
        context.out << ": command " << number << " " << name;
        // Command numbers from 128 up mean something else on every device type.
        const bool described = longFrame && (frame[1] & 0x3F) == (expected.manufacturer & 0x3F) && frame[2] == expected.deviceType;
        // A decodable frame holds at least three bytes from the data offset on: the response code,
        // the device status and the closing byte.
        if (frame.size() < data + 3 || (number >= 128 && !described)) {
            context.out << ": not decoded (not the device the component describes)\n";
            return;
        }
        // The payload runs from the response code up to the byte before the last, so the frame's
        // final byte is not decoded.
        const hart::Bytes payload(frame.begin() + static_cast<std::ptrdiff_t>(data), frame.end() - 1);
        // A frame the codec cannot decode is reported with the LinkError's text, and listening
        // goes on.
        try {
            const hart::CommandCodec codec(session.host(), session.host().state().computeCommand(name));
            const hart::DecodedReply decoded = codec.decodeReply(payload);
            context.out << ": response code " << decoded.responseCode << ", device status " << hex(decoded.deviceStatus, 2) << "\n";
            // store returns the names of the variables it stored; the response code and device
            // status are already on the frame line, so they are skipped.
            for (const std::string& variable : hart::store(session.host(), decoded)) {
                if (variable != "response_code" && variable != "device_status") context.out << "  " << show.variableLine(variable) << "\n";
            }
        } catch (const hart::LinkError& e) {
            context.out << ": not decoded (" << e.what() << ")\n";
        }
        // Flushed for each frame, so that every frame appears as it is heard.
        context.out << std::flush;
    };
    if (loop) loop->setBurstListener(onFrame);
    if (hartIp) hartIp->setBurstListener(onFrame);
    // end is consulted only when seconds is not zero.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Each listen call is given 100 ms, so the frame count and the deadline are checked again
    // between calls. A link error while listening ends the command as a device failure.
    while ((frames == 0 || heard < frames) && (seconds == 0 || std::chrono::steady_clock::now() < end)) {
        try {
            if (loop) loop->listen(std::chrono::milliseconds(100));
            if (hartIp) hartIp->listen(std::chrono::milliseconds(100));
        } catch (const hart::LinkError& e) {
            throw DeviceConnection::deviceFailure(e);
        }
    }
    return ExitOk;
}

}  // namespace ddhost
