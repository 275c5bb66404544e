// Encoding requests and decoding replies from computed command definitions and variable types.
#include "wire/HartCodec.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "wire/HartFrame.h"

namespace QBXHartComps::hart {

using Field = CommandCodec::Field;
using memory::state;

namespace {

// TypeKind codes of the types the codec knows.
enum TypeKind : Int32 {
    // kConstant is not a host type kind. It marks a fixed byte that layOut creates for an item
    // whose init is 0.
    kConstant = -1,
    kFloat = 0,
    kUnsigned = 3,
    kEnumerated = 4,
    kBitEnumerated = 5,
    kIndex = 6,
    kPackedAscii = 8,
    kDate = 11,
};

// These kinds travel as big-endian unsigned integers and are the only kinds that may carry a mask.
bool isInteger(Int32 kind) {
    return kind == kUnsigned || kind == kEnumerated || kind == kBitEnumerated || kind == kIndex;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The bytes an item of `type` takes on the wire.
std::size_t wireLength(const std::string& variable, const memory::TypeDescriptorObject& type) {
    // layOut has already checked that type.kind is present; a missing size reads as 0 and fails
    // the range checks.
    const Int32 kind = *type.kind;
    const Int16 size = type.size.value_or(0);
    switch (kind) {
        case kFloat:
            return 4;
        case kDate:
            return 3;
        case kUnsigned:
        case kEnumerated:
        case kBitEnumerated:
        case kIndex:
            // Integer kinds are 1 to 4 bytes, which is the most that putBigEndian and bigEndian
            // handle in a uint32_t.
            if (size < 1 || size > 4)
                throw CodecError("variable " + variable + ": integer size " + std::to_string(size) +
                                 " is not 1 to 4 bytes");
            return static_cast<std::size_t>(size);
        case kPackedAscii:
            if (size < 4 || size % 4 != 0)
                throw CodecError("variable " + variable + ": packed ASCII of " + std::to_string(size) +
                                 " characters is not a multiple of 4");
            // Four characters take three bytes; for example, 8 characters take 6 bytes and 32
            // characters take 24.
            return static_cast<std::size_t>(size) / 4 * 3;
        default:
            throw CodecError("variable " + variable + ": type kind " + std::to_string(kind) + " is not supported");
    }
}

// The fields of `list` in message order; masked neighbours share a byte as long as their masks
// do not overlap.
std::vector<Field> layOut(memory::Host& host, Int32 number, const char* side, const Ptr<DataItemList>& list,
                          std::size_t& length) {
    std::vector<Field> fields;
    // `length` is an output: the total byte count of the message, counting shared bytes once.
    length = 0;
    std::uint8_t sharedBits = 0;  // bits taken in the byte that the last masked item opened
    auto* items = state<memory::DataItemListObject>(list);
    if (!items) throw CodecError("command " + std::to_string(number) + " has no " + side + " list");
    for (std::size_t n = 0; n < items->items.size(); ++n) {
        auto* item = state<memory::DataItemObject>(items->items[n]);
        const std::string where =
            "command " + std::to_string(number) + ", " + side + " item " + std::to_string(n + 1) + ": ";
        Field f;
        // An item with init 0 is a fixed byte and must hold a whole number from 0 to 255. For
        // example, 3.5 and 256 are refused.
        if (item->init == 0) {
            auto value = item->value.value_or(Variant());
            if (!value.isNumeric() || value.number() < 0 || value.number() > 255 ||
                value.number() != std::floor(value.number()))
                throw CodecError(where + "a constant that is not one byte");
            f.kind = kConstant;
            f.length = 1;
            f.constant = static_cast<std::uint8_t>(value.number());
        } else {
            if (!item->reference || !*item->reference)
                throw CodecError(where + "names no variable (its reference did not resolve)");
            auto* reference = state<memory::ItemReferenceObject>(*item->reference);
            auto* variable = host.variable(reference->name);
            if (!variable || reference->kind != KindVariable)
                throw CodecError(where + quoted(reference->name) + " is not a variable of the device");
            // The type is computed before it is read, so a variable whose type was never computed
            // still gets a kind and size.
            host.state().item(reference->name, true);  // computes the variable's type if it never was
            auto* type = state<memory::TypeDescriptorObject>(variable->type);
            if (!type || !type->kind) throw CodecError(where + "variable " + reference->name + " has no type");
            f.variable = reference->name;
            f.kind = *type->kind;
            f.size = type->size.value_or(0);
            f.length = wireLength(f.variable, *type);
            f.index = item->index == platform::True;
            const Int32 mask = item->mask.value_or(0);
            if (mask != 0) {
                // A mask is only allowed on a one-byte integer and must be 1 to 255.
                if (mask < 0 || mask > 0xFF || f.length != 1 || !isInteger(f.kind))
                    throw CodecError(where + "mask " + std::to_string(mask) + " on variable " + f.variable +
                                     ", which is not a one-byte integer");
                f.mask = static_cast<std::uint8_t>(mask);
            }
        }
        // Example with masks 0xF0 then 0x0F: the first opens byte 0 and sets sharedBits to 0xF0.
        // The second does not overlap, so it joins byte 0 and sharedBits becomes 0xFF. A following
        // 0x01 overlaps and opens byte 1. An unmasked field sets sharedBits to 0, so the next
        // masked field always opens a new byte.
        if (f.mask != 0 && sharedBits != 0 && (sharedBits & f.mask) == 0) {
            f.offset = length - 1;  // joins the open shared byte
            sharedBits |= f.mask;
        } else {
            f.offset = length;
            length += f.length;
            sharedBits = f.mask;
        }
        fields.push_back(std::move(f));
    }
    return fields;
}

// ---------------------------------------------------------------- values to bytes

std::optional<double> numberOf(const Variant& v) {
    // Only I2, I4 and R8 count as numbers; a text such as "5" is refused by the encoders.
    switch (v.type()) {
        case platform::VarType::I2:
        case platform::VarType::I4:
        case platform::VarType::R8:
            return v.number();
        default:
            return std::nullopt;
    }
}

std::string form(const Variant& v) { return Variant::typeName(v.type()); }

std::string printed(double d) {
    char text[32];
    // Seventeen significant digits print the double exactly, so error messages show the value that
    // was checked.
    std::snprintf(text, sizeof text, "%.17g", d);
    return text;
}

// The most significant byte is written first; for example, 0x0102 with length 2 gives bytes 01 02.
// The length must be 4 or less.
void putBigEndian(Bytes& out, std::size_t offset, std::uint32_t value, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        out[offset + i] = static_cast<std::uint8_t>(value >> (8 * (length - 1 - i)));
}

std::uint32_t bigEndian(const Bytes& in, std::size_t offset, std::size_t length) {
    std::uint32_t value = 0;
    // This reverses putBigEndian: each byte is shifted in from the right, first byte most
    // significant.
    for (std::size_t i = 0; i < length; ++i) value = value << 8 | in[offset + i];
    return value;
}

void encodeFloat(const Field& f, const Variant& v, Bytes& out) {
    auto d = numberOf(v);
    if (!d) throw CodecError("variable " + f.variable + " holds " + form(v) + ", not a number");
    float single = static_cast<float>(*d);
    // A finite double that overflows a single-precision float is refused, for example 1e39.
    // Infinity and NaN pass through unchanged.
    if (std::isfinite(*d) && !std::isfinite(single))
        throw CodecError("variable " + f.variable + ": " + printed(*d) + " does not fit a 4-byte float");
    // The float's IEEE bit pattern goes on the wire, most significant byte first.
    putBigEndian(out, f.offset, std::bit_cast<std::uint32_t>(single), 4);
}

void encodeInteger(const Field& f, const Variant& v, Bytes& out) {
    auto d = numberOf(v);
    if (!d) throw CodecError("variable " + f.variable + " holds " + form(v) + ", not a number");
    const int shift = f.mask ? std::countr_zero(f.mask) : 0;
    // With a mask, the value must fit the mask shifted down. For example, mask 0x30 gives shift 4
    // and max 3, and 2 is stored as 0x20. Without a mask, max is 2^(8·length)−1, for example 65535
    // for two bytes.
    const double max = f.mask ? (f.mask >> shift) : std::ldexp(1.0, 8 * static_cast<int>(f.length)) - 1;
    if (*d != std::floor(*d) || *d < 0 || *d > max)
        throw CodecError("variable " + f.variable + ": " + printed(*d) + " is not a whole number from 0 to " +
                         printed(max));
    const auto value = static_cast<std::uint32_t>(*d);
    if (f.mask)
        out[f.offset] |= static_cast<std::uint8_t>(value << shift);
    else
        putBigEndian(out, f.offset, value, f.length);
}

// HART packed ASCII: the characters 0x20 to 0x5F, six bits each (the low six bits of the code),
// four characters in three bytes.
void encodePackedAscii(const Field& f, const Variant& v, Bytes& out) {
    if (v.type() != platform::VarType::Bstr)
        throw CodecError("variable " + f.variable + " holds " + form(v) + ", not a text");
    const std::string& text = v.text();
    const auto characters = static_cast<std::size_t>(f.size);
    if (text.size() > characters)
        throw CodecError("variable " + f.variable + ": " + quoted(text) + " is longer than " +
                         std::to_string(characters) + " characters");
    // Unused positions are blanks, so a shorter text is padded to `size` characters.
    std::vector<std::uint8_t> codes(characters, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // Lower case is raised to upper case before the range check, so "abc" is accepted.
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        if (c < 0x20 || c > 0x5F) {
            char shown[8];
            // A printable character appears quoted in the error message; any other code appears in
            // hex.
            std::snprintf(shown, sizeof shown, c >= 0x21 && c < 0x7F ? "'%c'" : "0x%02X", c);
            throw CodecError("variable " + f.variable + ": character " + shown + " at position " +
                             std::to_string(i + 1) + " of " + quoted(text) +
                             " is not in the packed ASCII set (blank to underscore)");
        }
        codes[i] = c & 0x3F;
    }
    for (std::size_t i = 0, o = f.offset; i < characters; i += 4, o += 3) {
        // Four 6-bit codes fill 24 bits, first code highest. For example, "AB" padded with two
        // blanks gives the codes 01 02 20 20 and the bytes 04 28 20. This relies on `size` being a
        // multiple of 4, which wireLength enforces.
        out[o] = static_cast<std::uint8_t>(codes[i] << 2 | codes[i + 1] >> 4);
        out[o + 1] = static_cast<std::uint8_t>(codes[i + 1] << 4 | codes[i + 2] >> 2);
        out[o + 2] = static_cast<std::uint8_t>(codes[i + 2] << 6 | codes[i + 3]);
    }
}

void encodeDate(const Field& f, const Variant& v, Bytes& out) {
    const auto refuse = [&] {
        throw CodecError("variable " + f.variable + ": " +
                         (v.type() == platform::VarType::Bstr ? quoted(v.text()) : form(v)) +
                         " is not a date DD.MM.YYYY from 1900 to 2155");
    };
    if (v.type() != platform::VarType::Bstr) refuse();
    const std::string& t = v.text();
    // The text must be exactly DD.MM.YYYY. The digit check runs before stoul and stoi, so those
    // calls only ever see digits.
    if (t.size() != 10 || t[2] != '.' || t[5] != '.') refuse();
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (t[i] < '0' || t[i] > '9') refuse();
    const unsigned day = std::stoul(t.substr(0, 2)), month = std::stoul(t.substr(3, 2));
    const int year = std::stoi(t.substr(6, 4));
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // ok() refuses a day beyond its month's length. The year must fit in one byte counted from
    // 1900.
    if (!date.ok() || year < 1900 || year > 1900 + 255) refuse();
    out[f.offset] = static_cast<std::uint8_t>(day);
    out[f.offset + 1] = static_cast<std::uint8_t>(month);
    out[f.offset + 2] = static_cast<std::uint8_t>(year - 1900);
}

// ---------------------------------------------------------------- bytes to values

Variant decodeInteger(const Field& f, const Bytes& in) {
    // A masked value is isolated and shifted down to start at bit 0.
    if (f.mask) return Variant(static_cast<Int16>((in[f.offset] & f.mask) >> std::countr_zero(f.mask)));
    const std::uint32_t value = bigEndian(in, f.offset, f.length);
    // One-byte integers decode as Int16, and 2- to 4-byte integers as Int32.
    if (f.length == 1) return Variant(static_cast<Int16>(value));
    return Variant(static_cast<Int32>(value));
}

Variant decodePackedAscii(const Field& f, const Bytes& in) { return Variant(unpackedAscii(in, f.offset, f.length)); }

Variant decodeDate(const Field& f, const Bytes& in) {
    char text[16];
    // The third byte is the year offset from 1900, the reverse of encodeDate.
    std::snprintf(text, sizeof text, "%02u.%02u.%04u", in[f.offset], in[f.offset + 1], 1900u + in[f.offset + 2]);
    return Variant(std::string(text));
}

Variant decode(const Field& f, const Bytes& in) {
    switch (f.kind) {
        case kFloat:
            // Four big-endian bytes are reinterpreted as a float and widened to a double.
            return Variant(static_cast<double>(std::bit_cast<float>(bigEndian(in, f.offset, 4))));
        case kPackedAscii:
            return decodePackedAscii(f, in);
        case kDate:
            return decodeDate(f, in);
        default:
            // Every other kind lands here; only kinds accepted by wireLength reach decode.
            return decodeInteger(f, in);
    }
}

const memory::CommandDefinitionObject& definitionOf(const Ptr<CommandDefinition>& command) {
    auto* definition = state<memory::CommandDefinitionObject>(command);
    // A null state means the command does not belong to this host's object model.
    if (!definition) throw CodecError("no command definition of this host");
    return *definition;
}

// The transaction numbered 0; a definition computed twice holds the latest last.
const memory::TransactionObject& transactionZero(const memory::CommandDefinitionObject& definition, Int32 number) {
    // The search runs from the end, so the most recently added transaction 0 is used.
    if (auto* list = state<memory::TransactionListObject>(definition.transactions))
        for (auto it = list->items.rbegin(); it != list->items.rend(); ++it)
            if (auto* t = state<memory::TransactionObject>(*it); t->number == 0) return *t;
    throw CodecError("command " + std::to_string(number) + " has no transaction 0");
}

}  // namespace

CommandCodec::CommandCodec(memory::Host& host, const Ptr<CommandDefinition>& command)
    : host_(host), number_(definitionOf(command).number.value_or(-1)) {
    const auto& transaction = transactionZero(definitionOf(command), number_);
    // The layout, including each field's kind, size and length, is copied at construction. A type
    // change after that is not picked up by this codec.
    request_ = layOut(host_, number_, "request", transaction.request, requestLength_);
    reply_ = layOut(host_, number_, "reply", transaction.reply, replyLength_);
}

Bytes CommandCodec::encodeRequest() const {
    // The buffer starts zeroed, so masked fields OR into a clean byte.
    Bytes out(requestLength_, 0);
    for (const Field& f : request_) {
        if (f.kind == kConstant) {
            out[f.offset] = f.constant;
            continue;
        }
        // Values are read from the host when the request is encoded, not when the codec is built.
        const Variant value = host_.value(f.variable);
        if (value.isEmpty()) throw CodecError("variable " + f.variable + " has no value to send");
        switch (f.kind) {
            case kFloat:
                encodeFloat(f, value, out);
                break;
            case kPackedAscii:
                encodePackedAscii(f, value, out);
                break;
            case kDate:
                encodeDate(f, value, out);
                break;
            default:
                encodeInteger(f, value, out);
                break;
        }
    }
    return out;
}

DecodedReply CommandCodec::decodeReply(const Bytes& payload) const {
    if (payload.size() < 2) throw FrameError("reply without its two status bytes");
    DecodedReply out{payload[0], payload[1], {}};
    // The data of an error reply, if any, holds no values: only the status bytes are decoded.
    const bool statusOnly = isError(payload[0]) || (payload.size() == 2 && payload[0] != 0);
    // Reply offsets count from the first status byte, so replyLength_ covers both status and data.
    if (!statusOnly && payload.size() < replyLength_)
        throw FrameError("reply to command " + std::to_string(number_) + " carries " + std::to_string(payload.size()) +
                         " bytes of status and data, its items need " + std::to_string(replyLength_));
    const std::size_t decoded = statusOnly ? 2 : payload.size();
    std::set<std::string> indexes;
    // Variables flagged Index in the request must be echoed unchanged in the reply.
    for (const Field& f : request_)
        if (f.index) indexes.insert(f.variable);
    for (const Field& f : reply_) {
        // Fields are in nondecreasing offset order, so the first field past `decoded` ends the
        // loop.
        if (f.offset + f.length > decoded) break;  // status only
        if (f.kind == kConstant) {
            if (payload[f.offset] != f.constant)
                throw FrameError("reply to command " + std::to_string(number_) + ": byte " + std::to_string(f.offset) +
                                 " is " + std::to_string(payload[f.offset]) + ", the constant " +
                                 std::to_string(f.constant) + " was expected");
            continue;
        }
        Variant value = decode(f, payload);
        // A reply whose index value differs from the value sent belongs to another element and is
        // refused.
        if (indexes.count(f.variable) && !(value == host_.value(f.variable)))
            throw FrameError("reply to command " + std::to_string(number_) + " is for " + f.variable + " " +
                             printed(value.number()) + ", the request sent " +
                             printed(host_.value(f.variable).number()));
        // Values keep reply order, and a variable that appears twice yields two entries.
        out.values.push_back(DecodedValue{f.variable, std::move(value)});
    }
    return out;
}

Carried carriedBy(const Ptr<CommandDefinition>& command) {
    const auto& definition = definitionOf(command);
    const auto& transaction = transactionZero(definition, definition.number.value_or(-1));
    Carried out;
    // Appends the names that `list` carries to `names`; notes an item flagged Index in `index`.
    const auto collect = [](const Ptr<DataItemList>& list, std::vector<std::string>& names, std::string& index) {
        auto* items = state<memory::DataItemListObject>(list);
        if (!items) return;
        for (const auto& entry : items->items) {
            auto* item = state<memory::DataItemObject>(entry);
            auto* reference = item->reference ? state<memory::ItemReferenceObject>(*item->reference) : nullptr;
            names.push_back(reference ? reference->name : std::string());
            // If several items are flagged Index, the last one's name is kept.
            if (reference && item->index == platform::True) index = reference->name;
        }
    };
    std::string replyIndex;  // the index variable echoed in a reply carries no Index flag
    collect(transaction.request, out.request, out.index);
    // The reply's index name is collected but discarded.
    collect(transaction.reply, out.reply, replyIndex);
    return out;
}

std::vector<std::string> store(memory::Host& host, const DecodedReply& reply) {
    std::vector<std::string> names;
    for (const auto& [variable, value] : reply.values) {
        // Values are stored in reply order, so a later duplicate overwrites an earlier one. Names
        // are returned once each, in first-seen order.
        host.setValue(variable, value);
        if (std::find(names.begin(), names.end(), variable) == names.end()) names.push_back(variable);
    }
    return names;
}

std::string unpackedAscii(const Bytes& in, std::size_t offset, std::size_t length) {
    std::string text;
    // Every 3 bytes yield 4 characters, so `length` should be a multiple of 3.
    for (std::size_t o = offset; o < offset + length; o += 3) {
        const std::uint32_t group = bigEndian(in, o, 3);
        // The shifts 18, 12, 6 and 0 take the four 6-bit codes from the highest bits down.
        for (int shift = 18; shift >= 0; shift -= 6) {
            const auto code = static_cast<char>(group >> shift & 0x3F);
            text.push_back(code < 0x20 ? static_cast<char>(code | 0x40) : code);  // 0x00..0x1F are '@' to '_'
        }
    }
    // Trailing blanks are removed; an all-blank text becomes empty because npos + 1 wraps to 0.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace QBXHartComps::hart
