/*
 * Reads and writes one adapter's DNS server text in the registry. Every call first builds the
 * adapter's key path with adapterKeyPath, which refuses names that would leave the interfaces key.
 * readValue opens the key for querying, asks for the value's size, then reads it, and starts over
 * if the value grew meanwhile; valueText turns the bytes into text. setNameServer creates the key
 * when missing and writes a REG_SZ. Key closes the handle on every return path.
 */
#include "adapters/windows/RegistryDnsConfig.h"

#include <utility>

namespace qovane {
namespace {

const wchar_t nameServerValue[] = L"NameServer";
const wchar_t dhcpNameServerValue[] = L"DhcpNameServer";

// A value that keeps changing size while it is read is given up after a few rounds.
constexpr int readAttempts = 4;

// Owns one open key and closes it when it goes out of scope, so the early returns below leave no
// handle open. Copying is deleted so that no handle is closed twice.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (handle_)
            RegCloseKey(handle_);
    }
    HKEY* out() { return &handle_; }
    HKEY get() const { return handle_; }

private:
    HKEY handle_ = nullptr;
};

// The pointer lives only as long as the text; callers keep the path in a local for the whole call.
const wchar_t* wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

} // namespace

QString RegistryDnsConfig::defaultInterfacesPath() {
    return QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces");
}

RegistryDnsConfig::RegistryDnsConfig(HKEY root, QString interfacesPath)
    : root_(root), interfacesPath_(std::move(interfacesPath)) {}

std::optional<QString> RegistryDnsConfig::adapterKeyPath(const QString& interfacesPath, const QString& adapter) {
    // A NUL inside the name would end the wide path early, naming a different key.
    if (adapter.isEmpty() || adapter.contains(QLatin1Char('\\')) || adapter.contains(QChar(0)))
        return std::nullopt;
    return interfacesPath + QLatin1Char('\\') + adapter;
}

QString RegistryDnsConfig::valueText(const QByteArray& data) {
    const auto* units = reinterpret_cast<const char16_t*>(data.constData());
    // An odd last byte is dropped: 7 bytes give 3 units.
    const qsizetype count = data.size() / qsizetype(sizeof(char16_t));
    qsizetype length = 0;
    // Stops at the first NUL, or at the end when the data has none.
    while (length < count && units[length] != 0)
        ++length;
    return QString(reinterpret_cast<const QChar*>(units), length);
}

std::optional<QString> RegistryDnsConfig::readValue(const QString& adapter, const wchar_t* name) const {
    const std::optional<QString> path = adapterKeyPath(interfacesPath_, adapter);
    Key key;
    if (!path || RegOpenKeyExW(root_, wide(*path), 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD size = 0;
    // The first query gives the size; if a writer enlarges the value before the second, that one
    // returns ERROR_MORE_DATA and the round starts again with a fresh size.
    for (int attempt = 0; attempt < readAttempts; ++attempt) {
        DWORD type = REG_NONE;
        LSTATUS status = RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size);
        // No such value: the adapter has no servers set, which is not a failure.
        if (status == ERROR_FILE_NOT_FOUND)
            return QString();
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        QByteArray data(qsizetype(size), '\0');
        status = RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        // The value may have shrunk between the two queries; only the bytes actually written are
        // kept.
        data.truncate(qsizetype(size));
        return valueText(data);
    }
    // The value changed size on every one of the four rounds.
    return std::nullopt;
}

std::optional<QString> RegistryDnsConfig::nameServer(const QString& adapter) const {
    return readValue(adapter, nameServerValue);
}

std::optional<QString> RegistryDnsConfig::dhcpNameServer(const QString& adapter) const {
    return readValue(adapter, dhcpNameServerValue);
}

bool RegistryDnsConfig::setNameServer(const QString& adapter, const QString& servers) {
    const std::optional<QString> path = adapterKeyPath(interfacesPath_, adapter);
    Key key;
    if (!path || RegCreateKeyExW(root_, wide(*path), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                 key.out(), nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the terminating NUL, as string values are stored with it.
    const auto bytes = DWORD((servers.size() + 1) * qsizetype(sizeof(char16_t)));
    return RegSetValueExW(key.get(), nameServerValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(servers.utf16()),
                          bytes) == ERROR_SUCCESS;
}

} // namespace qovane
