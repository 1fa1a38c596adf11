#pragma once

#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <vector>

namespace qovane::icmp {

inline constexpr std::size_t headerBytes = 8;
inline constexpr quint8 echoReplyType = 0;
inline constexpr quint8 echoRequestType = 8;

// The Internet checksum (RFC 1071) of the bytes, as it is written into a header: the sum of a
// block that carries its own correct checksum comes out as 0.
quint16 checksum(const unsigned char* data, std::size_t size);

// An echo request as sent over an ICMP socket: header, checksum and a payload of the given size.
std::vector<unsigned char> echoRequest(quint16 identifier, quint16 sequence, std::size_t payloadBytes);

struct EchoHeader {
    quint8 type = 0;
    quint16 identifier = 0;
    quint16 sequence = 0;
};

// The echo header of what a socket read: raw sockets deliver the IPv4 header in front of it,
// datagram sockets only the ICMP message. Nothing for a packet too short to hold one or for
// another ICMP type than an echo or echo reply.
std::optional<EchoHeader> readEchoHeader(const unsigned char* data, std::size_t size, bool behindIpHeader);

} // namespace qovane::icmp
