/*
 * Checks the ICMP echo helpers on bytes built in memory: the Internet checksum of known data, echo
 * requests that carry their identifier and sequence with a checksum that verifies to zero, and
 * readEchoHeader finding an echo reply with or without an IPv4 header in front.
 */
#include "adapters/linux/IcmpEchoPacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace qovane {
namespace {

using Bytes = std::vector<unsigned char>;

// An IPv4 header of the given length in 32-bit words (5: no options) in front of the message.
Bytes behindIpHeader(const Bytes& message, int words) {
    // Zero-filled header of words*4 bytes: 5 words give 20 bytes, 15 give 60.
    Bytes packet(std::size_t(words) * 4, 0);
    // IP version 4 goes in the high nibble and the header length in words in the low one, e.g.
    // 0x45 for five words.
    packet[0] = static_cast<unsigned char>(0x40 | words);
    // Byte 9 is the IPv4 protocol field, and 1 marks ICMP.
    packet[9] = 1;
    packet.insert(packet.end(), message.begin(), message.end());
    return packet;
}

TEST(IcmpEchoPacketTest, ChecksumFollowsRfc1071) {
    // The example of RFC 1071, section 3: the sum is ddf2, the checksum its complement.
    const Bytes example = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(icmp::checksum(example.data(), example.size()), 0x220d);
    const Bytes odd = {0x01};
    EXPECT_EQ(icmp::checksum(odd.data(), odd.size()), 0xfeff) << "an odd byte is padded with zero";
}

TEST(IcmpEchoPacketTest, RequestsCarryTheirNumbersAndAValidChecksum) {
    // A payload of 1 makes the message odd in length, so the checksum must pad it. A payload of 0
    // leaves just the header.
    for (const std::size_t payload : {std::size_t(0), std::size_t(1), std::size_t(56)}) {
        const Bytes request = icmp::echoRequest(0xbeef, 0x0102, payload);
        ASSERT_EQ(request.size(), icmp::headerBytes + payload);
        // Summing a message together with its own checksum field gives zero when that checksum is
        // right.
        EXPECT_EQ(icmp::checksum(request.data(), request.size()), 0) << payload;
        const auto header = icmp::readEchoHeader(request.data(), request.size(), false);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->type, icmp::echoRequestType);
        EXPECT_EQ(header->identifier, 0xbeef);
        EXPECT_EQ(header->sequence, 0x0102);
    }
}

TEST(IcmpEchoPacketTest, RepliesAreFoundBehindIpHeadersOfAnyLength) {
    Bytes reply = icmp::echoRequest(7, 9, 4);
    // Only the type byte changes. Identifier 7 and sequence 9 stay where echoRequest put them.
    reply[0] = icmp::echoReplyType;
    struct Case {
        Bytes packet;
        bool behindIpHeader;
        bool found;
    };
    // Read without the flag, an IP-prefixed packet starts with 0x45 and is not taken as a reply.
    // Seven bytes stop short of the echo header.
    const Case cases[] = {
        {reply, false, true},
        {behindIpHeader(reply, 5), true, true},
        {behindIpHeader(reply, 15), true, true}, // the longest header, full of options
        {behindIpHeader(reply, 5), false, false},
        {behindIpHeader(reply, 4), true, false}, // a header length below the minimum
        {Bytes(reply.begin(), reply.begin() + 7), false, false},
        {Bytes{3, 1, 0, 0, 0, 7, 0, 9}, false, false}, // destination unreachable
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto header = icmp::readEchoHeader(c.packet.data(), c.packet.size(), c.behindIpHeader);
        ASSERT_EQ(header.has_value(), c.found) << "case " << i;
        if (header) {
            EXPECT_EQ(header->type, icmp::echoReplyType) << "case " << i;
            EXPECT_EQ(header->identifier, 7) << "case " << i;
            EXPECT_EQ(header->sequence, 9) << "case " << i;
        }
    }
}

} // namespace
} // namespace qovane
