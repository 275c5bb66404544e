/*
 * Models a device that answers HART request frames and bursts unasked replies. respond parses a
 * frame, then under the mutex checks the restart silence and the addressing, advances the tank
 * model, and runs the command or its forced code. It then merges the status, applies the loss
 * faults and builds the reply. burst builds a long request to the device's own address, passes it
 * through respond, and rewrites the reply as a burst frame.
 */
#include "tools/ddsim/Responder.h"

#include <algorithm>

#include "tools/ddsim/Commands.h"

namespace ddsim {

Responder::Responder(Device device, Faults faults, TankOptions tank, std::chrono::milliseconds restartTime)
    : device_(std::move(device)), faults_(std::move(faults)), tank_(tank), restartTime_(restartTime) {}

// A short frame reaches the device at its polling address, and only with command 0. A long frame
// reaches it at its unique address, or at the broadcast address (all zero) with command 11. The
// master and burst bits take no part.
bool Responder::addressedHere(const RequestFrame& request) const {
    if (!request.longAddress) {
        return request.command == 0 && (request.address[0] & 0x3F) == device_.unsignedValue("polling_address");
    }
    Bytes address = request.address;
    // The top two bits are masked off so that a master or burst bit never spoils the match.
    address[0] &= 0x3F;
    if (address == device_.uniqueAddress()) return true;
    return request.command == 11 && std::all_of(address.begin(), address.end(), [](std::uint8_t b) { return b == 0; });
}

Device Responder::device() {
    std::lock_guard lock(mutex_);
    return device_;
}

bool Responder::lost(std::uint8_t command) {
    ++replies_;
    // The counter counts only replies that were not already silent. With dropEvery 3, the 3rd, 6th
    // and 9th of those are lost. Replies in droppedCommands still advance the count.
    return faults_.droppedCommands.contains(command) || (faults_.dropEvery != 0 && replies_ % faults_.dropEvery == 0);
}

std::optional<Bytes> Responder::respond(ByteView frame) {
    std::optional<RequestFrame> request = parseRequest(frame);
    if (!request) return std::nullopt;
    std::lock_guard lock(mutex_);
    const Tank::Clock::time_point now = Tank::Clock::now();
    if (now < silentUntil_ || !addressedHere(*request)) return std::nullopt;
    tank_.update(device_, now);

    Outcome outcome{code::notImplemented, {}, false};
    auto forced = faults_.forcedCodes.find(request->command);
    // A forced error code skips the handler, so the device state stays unchanged. A forced warning
    // falls through and runs the command.
    if (forced != faults_.forcedCodes.end() && !isWarning(forced->second)) {
        outcome.code = forced->second;
    } else if (const Command* command = findCommand(request->command)) {
        outcome = command->handler(device_, *command, request->data);
        bool carriedOut = outcome.code == code::success || isWarning(outcome.code);
        if (carriedOut && command->operation == Operation::Write) device_.setStatus(status::configurationChanged);
        if (carriedOut && forced != faults_.forcedCodes.end()) outcome.code = forced->second;
    }
    // The status is taken before cold start is cleared, so cold start shows in exactly one reply.
    // A reset sets it afterwards, so it shows in the first reply after the silence, not in the
    // reset's own reply.
    const std::uint8_t status = device_.status() | faults_.extraStatus;
    device_.clearStatus(status::coldStart);  // reported once
    if (outcome.restarts) {
        silentUntil_ = now + restartTime_;
        device_.setStatus(status::coldStart);
    }
    // Lost replies are decided after execution, so their changes to the device remain.
    if (outcome.silent || lost(request->command)) return std::nullopt;
    if (outcome.code != code::success && !isWarning(outcome.code)) outcome.data.clear();
    return buildReply(*request, outcome.code, status, outcome.data);
}

std::optional<std::uint8_t> Responder::burstCommand() {
    std::lock_guard lock(mutex_);
    if (device_.unsignedValue("burst_mode_select") == 0) return std::nullopt;
    return static_cast<std::uint8_t>(device_.unsignedValue("burst_command_number"));
}

std::optional<Bytes> Responder::burst(std::uint8_t command) {
    RequestFrame request{true, {}, command, {}};
    {
        // The lock is released before respond, which locks the same non-recursive mutex again.
        std::lock_guard lock(mutex_);
        request.address = device_.uniqueAddress();
    }
    request.address[0] |= 0x80;  // as if asked by the primary master
    Bytes frame{delimiter::longRequest};
    frame.insert(frame.end(), request.address.begin(), request.address.end());
    frame.push_back(command);
    frame.push_back(0);
    std::uint8_t sum = 0;
    // The checksum is the XOR of every byte from the delimiter through the byte count.
    for (std::uint8_t b : frame) sum ^= b;
    frame.push_back(sum);
    std::optional<Bytes> reply = respond(frame);
    // Warning codes are not success, so a command that ends with a warning bursts nothing.
    if (!reply || (*reply)[8] != code::success) return std::nullopt;  // the response code after delimiter, address, command and byte count
    (*reply)[0] = delimiter::longBurst;
    (*reply)[1] |= 0x40;
    // The checksum is recomputed over every byte but the last, because the delimiter and address
    // byte changed.
    reply->back() = 0;
    for (std::size_t i = 0; i + 1 < reply->size(); ++i) reply->back() ^= (*reply)[i];
    return reply;
}

}  // namespace ddsim
