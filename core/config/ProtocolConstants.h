#pragma once

#include <QString>

#include <array>

namespace qovane {

// The constants of the two scrambling schemes the service uses for line addresses and issued
// dial passwords. Client and service must agree on them, so they come from configuration.
struct ScrambleConstants {
    std::array<int, 3> lineAddressWidths{3, 5, 7};
    int passwordLeadingDecodes = 2;
    std::array<int, 4> passwordWidths{4, 6, 3, 5};
    int passwordDroppedChars = 3;
};

// Constants that client and service must share. None of them is secret against a determined
// reader of the program, but they are kept out of the code so an operator can change them.
struct ProtocolConstants {
    QString userDigestWord = QStringLiteral("kite");
    QString passwordDigestWord = QStringLiteral("amber");
    int viewTokenDrop = 5;
    QString seedWordA = QStringLiteral("harbour");
    QString seedWordB = QStringLiteral("thistle");
    QString checkCodeWord = QStringLiteral("618");
    QString ownCredentialsToken = QStringLiteral("ownlinecredentials4qovanedialing");
    QString issuedCredentialsSeparator = QStringLiteral("7c1e5a0f3b9d48e2a6f0c4b8d2e7193a");
    QString issuedUserSeparator = QStringLiteral("e3b8a1d94c7f2065b9e1a4c8d03f7b62");
    QString limitToken = QStringLiteral("5d2f8c1ab7e94036c1d8f2a5b9e04c73");
    QString expiryToken = QStringLiteral("a94c0e7b2d5f8316e0b7c4a9d2f15e08");
    QString usedupToken = QStringLiteral("0b6e3f9c1a4d7258f3c0a6e9b1d48c25");
    ScrambleConstants scramble;
};

} // namespace qovane
