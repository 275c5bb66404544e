/*
 * Reads and writes the eight-byte HART-IP header: parseHeader takes four single bytes and two
 * big-endian 16-bit fields, and message writes them back with the byte count recomputed from the
 * body.
 */
#include "tools/ddsim/HartIp.h"

namespace ddsim::hartip {

Header parseHeader(ByteView bytes) {
    return {bytes[0], bytes[1], bytes[2], bytes[3], static_cast<std::uint16_t>(getUnsigned(bytes.subspan(4, 2))),
            static_cast<std::uint16_t>(getUnsigned(bytes.subspan(6, 2)))};
}

Bytes message(Header header, ByteView body) {
    header.byteCount = static_cast<std::uint16_t>(headerSize + body.size());
    Bytes out{header.version, header.type, header.id, header.status};
    putUnsigned(out, header.sequence, 2);
    putUnsigned(out, header.byteCount, 2);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace ddsim::hartip
