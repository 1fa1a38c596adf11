#include "adapters/windows/RasDialer.h"

#include "adapters/common/DialErrorTexts.h"
#include "adapters/windows/RasEntryFields.h"
#include "adapters/windows/RasStates.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

#include <windows.h>

#include <ras.h>
#include <raserror.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace qovane {

// What the notifier writes and the dialer's thread reads.
struct RasDialRecord {
    std::atomic<DialState> state{DialState{}};
    // Lives on the dialer's thread; hook calls still queued when it goes are dropped with it.
    QObject context;
    std::function<void(const DialState&)> onStateChanged; // touched on the dialer's thread only
};

namespace {

static_assert(std::atomic<DialState>::is_always_lock_free);

// The system's codes from the dial-up range; other codes are general system errors.
constexpr quint32 firstRasError = 600;
constexpr quint32 lastRasError = 999;
constexpr DWORD errorTextCapacity = 512;
constexpr int hangUpWaitMs = 3000;
constexpr int hangUpPollMs = 50;

// The notifier finds its dialer through this table: a dialer leaves it before it is destroyed,
// so a late notification of the system finds nothing instead of freed memory.
struct Notifiers {
    std::mutex lock;
    std::map<quint64, RasDialRecord*> records;
    quint64 lastId = 0;
};

Notifiers& notifiers() {
    static Notifiers table;
    return table;
}

HRASCONN connectionOf(DialHandle handle) {
    return reinterpret_cast<HRASCONN>(quintptr(handle));
}

DialHandle handleOf(HRASCONN connection) {
    return DialHandle(reinterpret_cast<quintptr>(connection));
}

// The notifier the system calls on a thread of its own (RasDialFunc2). Answering 0 asks for no
// further notifications of the dial: nobody listens to them any more.
DWORD WINAPI onDialEvent(ULONG_PTR callbackId, DWORD, HRASCONN, UINT, RASCONNSTATE state, DWORD error, DWORD) {
    return RasDialer::notify(callbackId, quint32(state), error) ? 1 : 0;
}

template <typename Structure> Structure sized() {
    Structure value;
    std::memset(&value, 0, sizeof value);
    value.dwSize = sizeof value;
    return value;
}

// The user locale's country code, as a new entry of the system's own dialog gets it.
quint32 userCountryCode() {
    wchar_t text[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 8) == 0)
        return 0;
    return QString::fromWCharArray(text).toUInt();
}

std::optional<RASCONNSTATE> currentState(HRASCONN connection) {
    auto status = sized<RASCONNSTATUSW>();
    if (RasGetConnectStatusW(connection, &status) != ERROR_SUCCESS)
        return std::nullopt;
    return status.rasconnstate;
}

} // namespace

RasDialer::RasDialer(QString phonebook)
    : phonebook_(phonebook.isEmpty() ? allUsersPhonebook() : std::move(phonebook)), countryCode_(userCountryCode()),
      record_(std::make_unique<RasDialRecord>()) {
    Notifiers& table = notifiers();
    const std::lock_guard guard(table.lock);
    callbackId_ = ++table.lastId;
    table.records[callbackId_] = record_.get();
}

RasDialer::~RasDialer() {
    Notifiers& table = notifiers();
    const std::lock_guard guard(table.lock);
    table.records.erase(callbackId_);
}

QString RasDialer::allUsersPhonebook() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return QString::fromWCharArray(folder) + QStringLiteral("\\Microsoft\\Network\\Connections\\Pbk\\rasphone.pbk");
}

const wchar_t* RasDialer::phonebookPath() const {
    // Without the common folder the system's default phonebook is the one left to use.
    return phonebook_.isEmpty() ? nullptr : reinterpret_cast<const wchar_t*>(phonebook_.utf16());
}

void RasDialer::setOnStateChanged(std::function<void(const DialState&)> hook) {
    record_->onStateChanged = std::move(hook);
}

bool RasDialer::notify(quint64 callbackId, quint32 rasState, quint32 error) {
    Notifiers& table = notifiers();
    const std::lock_guard guard(table.lock);
    const auto found = table.records.find(callbackId);
    if (found == table.records.end())
        return false;
    RasDialRecord* record = found->second;
    const DialState recorded = notifiedDialState(rasState, error);
    record->state.store(recorded);
    QMetaObject::invokeMethod(
        &record->context,
        [record, recorded] {
            if (record->onStateChanged)
                record->onStateChanged(recorded);
        },
        Qt::QueuedConnection);
    return true;
}

quint32 RasDialer::writeEntry(const QString& name, const DialEntry& entry) {
    std::optional<RASENTRYW> fields = rasEntryFields(entry, countryCode_);
    if (!fields)
        return entryFieldsInvalid;
    // The system creates the phonebook file but not its folder, which a machine that never had
    // a dial-up connection may lack.
    if (!phonebook_.isEmpty())
        QDir().mkpath(QFileInfo(phonebook_).path());
    return RasSetEntryPropertiesW(phonebookPath(), reinterpret_cast<const wchar_t*>(name.utf16()), &*fields,
                                  sizeof *fields, nullptr, 0);
}

quint32 RasDialer::setCredentials(const QString& name, const QString& user, const QString& password) {
    auto stored = sized<RASCREDENTIALSW>();
    // Without the password flag the system keeps the password it has, as an empty one asks.
    stored.dwMask = RASCM_UserName | (password.isEmpty() ? 0 : RASCM_Password);
    quint32 result = entryFieldsInvalid;
    if (copyToField(user, stored.szUserName) && copyToField(password, stored.szPassword))
        result = RasSetCredentialsW(phonebookPath(), reinterpret_cast<const wchar_t*>(name.utf16()), &stored, FALSE);
    SecureZeroMemory(&stored, sizeof stored);
    return result;
}

std::optional<std::pair<QString, QString>> RasDialer::credentials(const QString& name) const {
    auto stored = sized<RASCREDENTIALSW>();
    stored.dwMask = RASCM_UserName | RASCM_Password;
    std::optional<std::pair<QString, QString>> found;
    // The system answers with a stand-in for the password, which dialling accepts in its place.
    if (RasGetCredentialsW(phonebookPath(), reinterpret_cast<const wchar_t*>(name.utf16()), &stored) == ERROR_SUCCESS)
        found = std::pair(QString::fromWCharArray(stored.szUserName), QString::fromWCharArray(stored.szPassword));
    SecureZeroMemory(&stored, sizeof stored);
    return found;
}

quint32 RasDialer::validateEntryName(const QString& name) const {
    return RasValidateEntryNameW(phonebookPath(), reinterpret_cast<const wchar_t*>(name.utf16()));
}

quint32 RasDialer::deleteEntry(const QString& name) {
    return RasDeleteEntryW(phonebookPath(), reinterpret_cast<const wchar_t*>(name.utf16()));
}

DialStart RasDialer::dial(const QString& name, const QString& user, const QString& password) {
    auto params = sized<RASDIALPARAMSW>();
    // An empty phone number dials the entry's own server address.
    if (!copyToField(name, params.szEntryName) || !copyToField(user, params.szUserName) ||
        !copyToField(password, params.szPassword)) {
        SecureZeroMemory(&params, sizeof params);
        return {entryFieldsInvalid, 0};
    }
    params.dwCallbackId = ULONG_PTR(callbackId_);
    // Recorded before the system may call the notifier, so its first event is not overwritten.
    record_->state.store({DialProgress::Connecting, 0});
    HRASCONN connection = nullptr;
    const DWORD result =
        RasDialW(nullptr, phonebookPath(), &params, 2, reinterpret_cast<void*>(&onDialEvent), &connection);
    SecureZeroMemory(&params, sizeof params);
    if (result != ERROR_SUCCESS) {
        // A dial that failed to start may still hold a handle, which the system wants given back.
        if (connection)
            RasHangUpW(connection);
        record_->state.store({DialProgress::Unknown, 0});
        return {result, 0};
    }
    return {0, handleOf(connection)};
}

DialState RasDialer::dialState() const {
    return record_->state.load();
}

std::optional<DialProgress> RasDialer::connectionStatus(DialHandle handle) {
    auto status = sized<RASCONNSTATUSW>();
    const DWORD result =
        handle == 0 ? DWORD(ERROR_INVALID_HANDLE) : RasGetConnectStatusW(connectionOf(handle), &status);
    const std::optional<DialState> answer = queriedDialState(result, quint32(status.rasconnstate));
    record_->state.store(answer.value_or(DialState{}));
    if (!answer)
        return std::nullopt;
    return answer->progress;
}

quint32 RasDialer::hangUp(DialHandle handle) {
    if (handle == 0)
        return ERROR_INVALID_HANDLE;
    const HRASCONN connection = connectionOf(handle);
    const DWORD result = RasHangUpW(connection);
    if (result != ERROR_SUCCESS)
        return result;
    // The system keeps the line's port until it has let go of the handle; a status of
    // "disconnected" comes earlier. Dialling again or leaving before then can leave the port
    // open, so the wait is for the handle itself.
    auto status = sized<RASCONNSTATUSW>();
    for (int waited = 0; waited < hangUpWaitMs; waited += hangUpPollMs) {
        if (RasGetConnectStatusW(connection, &status) == ERROR_INVALID_HANDLE)
            break;
        Sleep(hangUpPollMs);
    }
    return ERROR_SUCCESS;
}

std::vector<ActiveConnection> RasDialer::connections() const {
    std::vector<RASCONNW> found(1, sized<RASCONNW>());
    DWORD bytes = sizeof(RASCONNW);
    DWORD count = 0;
    DWORD result = RasEnumConnectionsW(found.data(), &bytes, &count);
    if (result == ERROR_BUFFER_TOO_SMALL) {
        found.assign(bytes / sizeof(RASCONNW) + 1, sized<RASCONNW>());
        bytes = DWORD(found.size() * sizeof(RASCONNW));
        result = RasEnumConnectionsW(found.data(), &bytes, &count);
    }
    std::vector<ActiveConnection> active;
    if (result != ERROR_SUCCESS)
        return active;
    for (DWORD index = 0; index < count && index < found.size(); ++index)
        active.push_back({handleOf(found[index].hrasconn), QString::fromWCharArray(found[index].szEntryName)});
    return active;
}

std::optional<DialStatistics> RasDialer::statistics(DialHandle handle) const {
    if (handle == 0 || currentState(connectionOf(handle)) != RASCS_Connected)
        return std::nullopt;
    auto counted = sized<RAS_STATS>();
    if (RasGetConnectionStatistics(connectionOf(handle), &counted) != ERROR_SUCCESS)
        return std::nullopt;
    return DialStatistics{counted.dwBytesXmited, counted.dwBytesRcved};
}

QString RasDialer::clientAddress(DialHandle handle) const {
    if (handle == 0)
        return {};
    auto projection = sized<RASPPPIPW>();
    DWORD bytes = sizeof projection;
    if (RasGetProjectionInfoW(connectionOf(handle), RASP_PppIp, &projection, &bytes) != ERROR_SUCCESS ||
        projection.dwError != ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(projection.szIpAddress);
}

QString RasDialer::errorText(quint32 code) const {
    wchar_t text[errorTextCapacity] = {};
    if (code >= firstRasError && code <= lastRasError) {
        // General system messages reuse these numbers for other things; only RAS knows them.
        if (RasGetErrorStringW(code, text, errorTextCapacity) == ERROR_SUCCESS && text[0] != L'\0')
            return QString::fromWCharArray(text).trimmed();
        return dialErrorText(code);
    }
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, errorTextCapacity, nullptr);
    if (length > 0)
        return QString::fromWCharArray(text, int(length)).trimmed();
    return dialErrorText(code);
}

} // namespace qovane
