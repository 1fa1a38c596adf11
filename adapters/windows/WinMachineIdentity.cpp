/*
 * Answers the registration form's questions about this machine from Windows' own sources: the
 * registry's product name tagged with the native bitness, the NetBIOS computer name, the SID of
 * the token's user as text, and the gateway adapter's MAC. For the MAC, route and adapter rows are
 * turned into text listings, and qovane::gatewayAdapterMac makes the choice over those listings.
 * Routes come from the injected table or, when none is given, from the object's own WinRouteTable.
 */
#include "adapters/windows/WinMachineIdentity.h"

#include "adapters/windows/IpHelperRows.h"
#include "core/text/PlatformListings.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace qovane {
namespace {

// The registration form's field is at most 15 characters, the NetBIOS limit.
constexpr DWORD computerNameRoom = MAX_COMPUTERNAME_LENGTH + 1;

QString readProductName() {
    // The value is at most a line of text; its size is measured first all the same.
    const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    DWORD size = 0;
    // The first call passes no buffer, so it only reports the size in bytes. A missing key or
    // value, or one that is not REG_SZ, gives an empty name.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"ProductName", RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return {};
    // The vector holds one zero-filled character beyond the measured size. For example, 40 bytes
    // give 21 characters.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    // size is in and out: the second call is told the whole buffer's byte count, 42 in the example
    // above.
    size = DWORD(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"ProductName", RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    // The text is read up to the first null, so the spare zero room is dropped.
    return QString::fromWCharArray(text.data());
}

// Owns the token handle for one query and closes it on destruction. Copying is deleted, so the
// handle is closed exactly once.
class Token {
public:
    Token() {
        // OpenThreadToken fails when the thread is not impersonating, and the process token is
        // used instead. If both fail, the null handle makes currentUserSid return empty.
        if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &handle_) &&
            !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &handle_))
            handle_ = nullptr;
    }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() {
        if (handle_)
            CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

} // namespace

// routes_ binds to systemRoutes_, which is declared before it, when no table is given. A table
// that is handed in must outlive this object.
WinMachineIdentity::WinMachineIdentity(const RouteTable* routes) : routes_(routes ? *routes : systemRoutes_) {}

QString WinMachineIdentity::productNameWithBitness(const QString& productName, WORD nativeArchitecture) {
    const bool is64Bit = nativeArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                         nativeArchitecture == PROCESSOR_ARCHITECTURE_IA64 ||
                         nativeArchitecture == PROCESSOR_ARCHITECTURE_ARM64;
    return productName + (is64Bit ? QLatin1String(" (64)") : QLatin1String(" (32)"));
}

QString WinMachineIdentity::sidText(const SID_IDENTIFIER_AUTHORITY& authority, const QList<DWORD>& subAuthorities) {
    const BYTE* bytes = authority.Value;
    QString text = QStringLiteral("S-1-");
    // An authority that fits in the low four bytes prints in decimal; for example, bytes
    // 0,0,0,0,0,5 give "S-1-5". Otherwise all six bytes print as uppercase hex.
    if (bytes[0] != 0 || bytes[1] != 0) {
        text += QStringLiteral("0x") +
                QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), 6).toHex().toUpper());
    } else {
        // The six bytes are big-endian, so the low four are assembled most significant first.
        const quint32 value = quint32(bytes[2]) << 24 | quint32(bytes[3]) << 16 | quint32(bytes[4]) << 8 | bytes[5];
        text += QString::number(value);
    }
    for (const DWORD part : subAuthorities)
        text += QLatin1Char('-') + QString::number(part);
    return text;
}

QString WinMachineIdentity::osProductName() const {
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    return productNameWithBitness(readProductName(), system.wProcessorArchitecture);
}

QString WinMachineIdentity::computerName() const {
    wchar_t name[computerNameRoom] = {};
    DWORD length = computerNameRoom;
    if (!GetComputerNameW(name, &length))
        return {};
    return QString::fromWCharArray(name, int(length));
}

QString WinMachineIdentity::currentUserSid() const {
    const Token token;
    DWORD size = 0;
    if (!token.get())
        return {};
    // This call has no buffer; it fails by design and only fills size. A size below
    // sizeof(TOKEN_USER) means the query failed outright.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size < sizeof(TOKEN_USER))
        return {};
    // TOKEN_USER holds pointers, so the buffer is laid out for them.
    std::vector<void*> buffer(size / sizeof(void*) + 1);
    // The extra element makes the passed byte count at least the measured size.
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), DWORD(buffer.size() * sizeof(void*)), &size))
        return {};
    // The SID points into buffer, so it is only valid while buffer lives in this function.
    const PSID sid = static_cast<const TOKEN_USER*>(static_cast<void*>(buffer.data()))->User.Sid;
    if (!IsValidSid(sid))
        return {};
    QList<DWORD> parts;
    for (UCHAR i = 0; i < *GetSidSubAuthorityCount(sid); ++i)
        parts.append(*GetSidSubAuthority(sid, i));
    return sidText(*GetSidIdentifierAuthority(sid), parts);
}

QString WinMachineIdentity::gatewayAdapterMac() const {
    QStringList routeListing;
    // A failed forward-table read counts as no routes, and the answer then rests on an empty route
    // listing.
    for (const ForwardRow& row : routes_.forwardTable().value_or(std::vector<ForwardRow>()))
        routeListing.append(routeListingLine(routeListingRow(row)));
    QStringList adapterListing;
    for (const AdapterInfo& adapter : routes_.adapters())
        adapterListing.append(adapterListingLine(adapterListingRow(adapter)));
    return qovane::gatewayAdapterMac(routeListing, adapterListing);
}

} // namespace qovane
