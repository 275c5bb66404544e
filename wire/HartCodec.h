#pragma once
// The data of a command's request and reply, laid out from the command definition that the
// component computed (transaction 0, its data items in message order) and from the computed type
// of every variable an item carries.
//
// Wire forms and the values the host holds for them:
//   float                 4 bytes IEEE 754, most significant first      R8
//   unsigned, enumerated,
//   bit-enumerated, index Size bytes, most significant first          I2 for 1 byte, I4 for 2 or 3
//   packed ASCII          Size characters, 6 bits each (8 -> 6 bytes)  text without trailing blanks
//   date                  3 bytes: day, month, year - 1900              text "DD.MM.YYYY"
//   constant              1 byte, the item's value                      not stored
// Items with a mask share one byte with their masked neighbours; each holds the bits of its mask.
// Requests take any of I2, I4 and R8 for a number (whole for the integer kinds) and lower-case
// letters for packed ASCII, which the device receives in upper case.
#include <cstdint>
#include <string>
#include <vector>

#include "wire/HartErrors.h"
#include "wire/HartTransport.h"
#include "hostlib/MemoryHost.h"

namespace QBXHartComps::hart {

struct DecodedValue {
    std::string variable;
    Variant value;
};

// A reply decoded but not yet stored.
struct DecodedReply {
    Int32 responseCode = 0;
    std::uint8_t deviceStatus = 0;
    std::vector<DecodedValue> values;  // in message order
};

class CommandCodec {
public:
    // Lays out the request and the reply of `command`, computing every variable the host has not
    // computed yet; throws CodecError.
    CommandCodec(memory::Host& host, const Ptr<CommandDefinition>& command);

    // The request data from the host's current values; throws CodecError.
    Bytes encodeRequest() const;
    // Decodes a reply's status bytes and data (not a communication error report). The data must
    // cover every reply item; longer data is accepted and its extra bytes ignored. A reply with an
    // error response code (isError), or of the two status bytes alone with a non-zero code,
    // decodes those two bytes only, whatever data follows them. The index echoed in
    // a reply must be the one the request sent. Throws FrameError.
    DecodedReply decodeReply(const Bytes& payload) const;
    // The bytes of the request's data, and of the reply's two status bytes and data.
    std::size_t requestLength() const { return requestLength_; }
    std::size_t replyLength() const { return replyLength_; }

    // One item's place in the message.
    struct Field {
        std::string variable;  // empty for a constant
        Int32 kind = 0;        // the variable's TypeKind; -1 for a constant
        Int16 size = 0;        // the type's Size (characters for packed ASCII)
        std::size_t offset = 0, length = 0;
        std::uint8_t mask = 0;  // the bits of a shared byte; 0: whole bytes
        std::uint8_t constant = 0;
        bool index = false;  // a request item whose value selects the other items' elements
    };

private:
    memory::Host& host_;
    Int32 number_;
    std::vector<Field> request_, reply_;
    std::size_t requestLength_ = 0, replyLength_ = 0;
};

// The variables that a computed command carries, in message order (an empty name for a constant
// or an unresolved reference), and the request item that selects the elements of the others.
struct Carried {
    std::vector<std::string> request, reply;
    std::string index;  // the index variable; empty when the request has none
};
Carried carriedBy(const Ptr<CommandDefinition>& command);

// Stores the decoded values in the host; returns the variables set, in message order, each once.
std::vector<std::string> store(memory::Host& host, const DecodedReply& reply);

// HART packed ASCII: `length` bytes of `in` from `offset` (a multiple of 3), four characters in
// each three bytes, trailing blanks removed.
std::string unpackedAscii(const Bytes& in, std::size_t offset, std::size_t length);

}  // namespace QBXHartComps::hart
