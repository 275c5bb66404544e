#pragma once
// The device's 26 HART commands: what each request and reply carries, the response codes each
// command knows, and how the device executes it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/ddsim/Device.h"
#include "tools/ddsim/Encoding.h"

namespace ddsim {

namespace code {
inline constexpr std::uint8_t success = 0;
inline constexpr std::uint8_t invalidSelection = 2;
inline constexpr std::uint8_t tooHigh = 3;
inline constexpr std::uint8_t tooLow = 4;
inline constexpr std::uint8_t tooFewDataBytes = 5;
inline constexpr std::uint8_t invalidValueSelection = 9;
inline constexpr std::uint8_t multidrop = 11;
inline constexpr std::uint8_t notImplemented = 64;
}  // namespace code

// A warning reports on a command that was carried out, so its reply keeps its data; an error
// means the command was not carried out.
bool isWarning(std::uint8_t responseCode);

enum class Operation { Read, Write, Command };

// One data item of a message: a variable, the constant 254 that opens the identity reply, or the
// byte that hardware_revision (high five bits) and physical_signaling_code (low three) share.
struct Item {
    enum Kind { Variable, Constant254, RevisionAndSignaling } kind;
    std::string_view variable = {};
};

// What the device answers: a response code, the reply data, or no reply at all.
struct Outcome {
    std::uint8_t code = code::success;
    Bytes data;
    bool silent = false;
    bool restarts = false;  // the device restarts once the reply is out, and is silent meanwhile
};

struct Command;
using Handler = Outcome (*)(Device&, const Command&, ByteView request);

struct Command {
    std::uint8_t number;
    Operation operation;
    // Items in message order; the commands of the parameter matrix and of the format table carry
    // an index and the elements it selects, which their handlers lay out.
    std::vector<Item> request;
    std::vector<Item> reply;
    std::vector<std::uint8_t> codes;  // ascending
    Handler handler;

    bool knows(std::uint8_t responseCode) const;
};

// The command with `number`, or nullptr when the device does not implement it.
const Command* findCommand(std::uint8_t number);

}  // namespace ddsim
