/*
 * Builds ICMP echo requests and reads the echo header back out of received packets, and both rely
 * on the Internet checksum. echoRequest lays out the type, identifier, sequence and payload first.
 * It then checksums the whole packet while the checksum field is still zero and writes the result
 * into bytes 2 and 3. readEchoHeader skips an IPv4 header when told one comes first, then accepts
 * only echo and echo reply messages with code 0.
 */
#include "adapters/linux/IcmpEchoPacket.h"

namespace qovane::icmp {
namespace {

constexpr std::size_t minimalIpHeaderBytes = 20;
constexpr quint8 ipVersion4 = 4;

quint16 bigEndian16(const unsigned char* data) {
    return quint16((data[0] << 8) | data[1]);
}

void putBigEndian16(unsigned char* data, quint16 value) {
    data[0] = static_cast<unsigned char>(value >> 8);
    data[1] = static_cast<unsigned char>(value & 0xff);
}

} // namespace

// Sums big-endian 16-bit words, and an odd last byte counts as the high byte of a zero-padded
// word: bytes 01 02 03 sum to 0x0102 + 0x0300 = 0x0402, which complements to 0xFBFD.
quint16 checksum(const unsigned char* data, std::size_t size) {
    quint32 sum = 0;
    std::size_t i = 0;
    for (; i + 1 < size; i += 2)
        sum += bigEndian16(data + i);
    if (i < size)
        sum += quint32(data[i]) << 8;
    // Folds carries back into the low 16 bits until none remain: 0x1FFFF becomes 0xFFFF + 1 =
    // 0x10000, then 0x0000 + 1 = 0x0001.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum & 0xffff);
}

std::vector<unsigned char> echoRequest(quint16 identifier, quint16 sequence, std::size_t payloadBytes) {
    // The vector starts zero-filled, so the code byte and the checksum field are both 0 when the
    // checksum is taken.
    std::vector<unsigned char> packet(headerBytes + payloadBytes);
    packet[0] = echoRequestType;
    putBigEndian16(&packet[4], identifier);
    putBigEndian16(&packet[6], sequence);
    // A recognisable pattern, as ping fills its requests; some middleboxes drop all-zero ones.
    for (std::size_t i = 0; i < payloadBytes; ++i)
        packet[headerBytes + i] = static_cast<unsigned char>(0x10 + i % 0x30);
    putBigEndian16(&packet[2], checksum(packet.data(), packet.size()));
    return packet;
}

std::optional<EchoHeader> readEchoHeader(const unsigned char* data, std::size_t size, bool behindIpHeader) {
    if (behindIpHeader) {
        if (size < minimalIpHeaderBytes || (data[0] >> 4) != ipVersion4)
            return std::nullopt;
        // The low nibble counts 32-bit words: a first byte of 0x45 gives 5 * 4 = 20 bytes.
        const std::size_t ipHeader = std::size_t(data[0] & 0x0f) * 4;
        // A length below 20 is malformed, and a header longer than what was read leaves nothing to
        // parse.
        if (ipHeader < minimalIpHeaderBytes || size < ipHeader)
            return std::nullopt;
        data += ipHeader;
        size -= ipHeader;
    }
    // Byte 1 is the code, which is 0 for both echo types.
    if (size < headerBytes || data[1] != 0)
        return std::nullopt;
    if (data[0] != echoReplyType && data[0] != echoRequestType)
        return std::nullopt;
    return EchoHeader{data[0], bigEndian16(data + 4), bigEndian16(data + 6)};
}

} // namespace qovane::icmp
