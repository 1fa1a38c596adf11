// ICMP echo packets. A request built for any identifier, sequence and payload carries a
// checksum that sums to zero and reads back as itself; made into a reply, it is recognised as
// that reply on its own and behind any IPv4 header. Whatever bytes a socket delivers, the
// reader finds exactly the echo header, and the checksum the sum, that a plain reading of the
// layout finds, and neither reads past what it was given (AddressSanitizer watches the input's
// exact bounds).

#include "adapters/linux/IcmpEchoPacket.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using namespace qovane;
using Bytes = std::vector<unsigned char>;

// The layout spelt out: IPv4 header length in its low nibble, then type, code, checksum,
// identifier and sequence.
std::optional<icmp::EchoHeader> plainReading(const std::uint8_t* data, std::size_t size, bool behindIpHeader) {
    std::size_t offset = 0;
    if (behindIpHeader) {
        if (size < 20 || data[0] / 16 != 4 || data[0] % 16 < 5)
            return std::nullopt;
        offset = std::size_t(data[0] % 16) * 4;
    }
    if (size < offset + 8 || data[offset + 1] != 0 || (data[offset] != 0 && data[offset] != 8))
        return std::nullopt;
    return icmp::EchoHeader{data[offset], quint16(data[offset + 4] * 256 + data[offset + 5]),
                            quint16(data[offset + 6] * 256 + data[offset + 7])};
}

// RFC 1071 the long way: every 16-bit word (an odd last byte padded with zero) summed in 64
// bits, the carries folded in at the end.
quint16 plainChecksum(const std::uint8_t* data, std::size_t size) {
    quint64 sum = 0;
    for (std::size_t i = 0; i < size; i += 2)
        sum += quint64(data[i]) * 256 + (i + 1 < size ? data[i + 1] : 0);
    while (sum > 0xffff)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

bool same(const std::optional<icmp::EchoHeader>& a, const std::optional<icmp::EchoHeader>& b) {
    if (!a || !b)
        return !a && !b;
    return a->type == b->type && a->identifier == b->identifier && a->sequence == b->sequence;
}

void checkBuilt(FuzzInput& input) {
    const quint16 identifier = input.u16();
    const quint16 sequence = input.u16();
    const std::size_t payload = input.u16() % 1500;
    Bytes packet = icmp::echoRequest(identifier, sequence, payload);
    FUZZ_CHECK(packet.size() == icmp::headerBytes + payload);
    FUZZ_CHECK(icmp::checksum(packet.data(), packet.size()) == 0);
    FUZZ_CHECK(same(icmp::readEchoHeader(packet.data(), packet.size(), false),
                    icmp::EchoHeader{icmp::echoRequestType, identifier, sequence}));

    // The peer answers with the same message as a reply and a checksum of its own.
    packet[0] = icmp::echoReplyType;
    packet[2] = packet[3] = 0;
    const quint16 sum = icmp::checksum(packet.data(), packet.size());
    packet[2] = static_cast<unsigned char>(sum >> 8);
    packet[3] = static_cast<unsigned char>(sum & 0xff);
    FUZZ_CHECK(icmp::checksum(packet.data(), packet.size()) == 0);
    const icmp::EchoHeader reply{icmp::echoReplyType, identifier, sequence};
    FUZZ_CHECK(same(icmp::readEchoHeader(packet.data(), packet.size(), false), reply));

    const std::size_t words = 5 + input.byte() % 11;
    Bytes received(words * 4);
    for (unsigned char& option : received)
        option = input.byte();
    received[0] = static_cast<unsigned char>(0x40 | words);
    received.insert(received.end(), packet.begin(), packet.end());
    FUZZ_CHECK(same(icmp::readEchoHeader(received.data(), received.size(), true), reply));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const bool behindIpHeader : {false, true})
        FUZZ_CHECK(same(icmp::readEchoHeader(data, size, behindIpHeader), plainReading(data, size, behindIpHeader)));

    FUZZ_CHECK(icmp::checksum(data, size) == plainChecksum(data, size));

    FuzzInput input(data, size);
    checkBuilt(input);
    return 0;
}
