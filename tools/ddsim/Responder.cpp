#include "tools/ddsim/Responder.h"

#include <algorithm>

#include "tools/ddsim/Commands.h"

namespace ddsim {

Responder::Responder(Device device, Faults faults) : device_(std::move(device)), faults_(std::move(faults)) {}

// A short frame reaches the device at its polling address, and only with command 0. A long frame
// reaches it at its unique address, or at the broadcast address (all zero) with command 11. The
// master and burst bits take no part.
bool Responder::addressedHere(const RequestFrame& request) const {
    if (!request.longAddress) {
        return request.command == 0 && (request.address[0] & 0x3F) == device_.unsignedValue("polling_address");
    }
    Bytes address = request.address;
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
    return faults_.droppedCommands.contains(command) || (faults_.dropEvery != 0 && replies_ % faults_.dropEvery == 0);
}

std::optional<Bytes> Responder::respond(ByteView frame) {
    std::optional<RequestFrame> request = parseRequest(frame);
    if (!request) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!addressedHere(*request)) return std::nullopt;

    Outcome outcome{code::notImplemented, {}, false};
    auto forced = faults_.forcedCodes.find(request->command);
    if (forced != faults_.forcedCodes.end() && !isWarning(forced->second)) {
        outcome.code = forced->second;
    } else if (const Command* command = findCommand(request->command)) {
        outcome = command->handler(device_, *command, request->data);
        bool carriedOut = outcome.code == code::success || isWarning(outcome.code);
        if (carriedOut && command->operation == Operation::Write) device_.setStatus(status::configurationChanged);
        if (carriedOut && forced != faults_.forcedCodes.end()) outcome.code = forced->second;
    }
    if (outcome.silent || lost(request->command)) return std::nullopt;
    if (outcome.code != code::success && !isWarning(outcome.code)) outcome.data.clear();
    return buildReply(*request, outcome.code, device_.status() | faults_.extraStatus, outcome.data);
}

}  // namespace ddsim
