/*
 * Finds the service host process that runs the "netsvc" group, ends a process, starts services and
 * enables the debug privilege, all through Win32 calls whose failures are dropped. processSnapshot
 * lists processes through Toolhelp. firstNetworkServiceHost filters them by program name before
 * asking for each command line. readProcessCommandLine gets a command line by following the
 * target's PEB to its process parameters with ReadProcessMemory. OwnedHandle and
 * OwnedServiceHandle close what they hold when the scope ends, so every early return releases what
 * was opened, and WinServiceControl joins these steps behind the ServiceControl interface.
 */
#include "adapters/windows/ServiceRestart.h"

#include <windows.h>

#include <tlhelp32.h>
#include <winternl.h>

#include <cstddef>

namespace qovane {
namespace {

// Closes a kernel handle when the scope ends.
class OwnedHandle {
public:
    // INVALID_HANDLE_VALUE becomes null, so a failed CreateToolhelp32Snapshot, which returns that
    // value rather than null, tests false and never reaches CloseHandle.
    explicit OwnedHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~OwnedHandle() {
        if (handle_)
            CloseHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

// Owns a service control manager or service handle; these calls fail with null only, so no
// INVALID_HANDLE_VALUE case is needed.
class OwnedServiceHandle {
public:
    explicit OwnedServiceHandle(SC_HANDLE handle) : handle_(handle) {}
    ~OwnedServiceHandle() {
        if (handle_)
            CloseServiceHandle(handle_);
    }
    OwnedServiceHandle(const OwnedServiceHandle&) = delete;
    OwnedServiceHandle& operator=(const OwnedServiceHandle&) = delete;
    SC_HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    SC_HANDLE handle_;
};

// Copies sizeof(Value) bytes from an address in another process; a short read counts as failure,
// so callers never use a partly filled value.
template <typename Value> bool readFrom(HANDLE process, const void* address, Value& value) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, address, &value, sizeof value, &read) && read == sizeof value;
}

bool isServiceHostProgram(const QString& executableName) {
    // Compares the whole name without case: "SVCHOST.EXE" matches, "svchost.exe.bak" does not.
    return executableName.compare(QLatin1String("svchost.exe"), Qt::CaseInsensitive) == 0;
}

std::vector<ProcessEntry> processSnapshot() {
    std::vector<ProcessEntry> processes;
    // Process id 0 with TH32CS_SNAPPROCESS takes every process of the system; a failed snapshot
    // yields an empty list.
    const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return processes;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set first.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        processes.push_back({entry.th32ProcessID, QString::fromWCharArray(entry.szExeFile)});
    return processes;
}

} // namespace

bool isNetworkServiceHost(const QString& executableName, const QString& commandLine) {
    // A case-sensitive substring test, so "-k netsvcs" matches while "-k NetSvcs" does not.
    return isServiceHostProgram(executableName) && commandLine.contains(QLatin1String("-k netsvc"), Qt::CaseSensitive);
}

std::optional<quint32> firstNetworkServiceHost(const std::vector<ProcessEntry>& processes,
                                               const std::function<QString(quint32)>& commandLineOf) {
    for (const ProcessEntry& process : processes) {
        // The cheap name test runs first, so commandLineOf, which opens the process and reads its
        // memory, runs only for service host candidates.
        if (isServiceHostProgram(process.executableName) &&
            isNetworkServiceHost(process.executableName, commandLineOf(process.id)))
            return process.id;
    }
    return std::nullopt;
}

QString readProcessCommandLine(quint32 processId) {
    // Query rights serve NtQueryInformationProcess, and VM read serves the ReadProcessMemory calls
    // below.
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process)
        return {};
    // The process's own records, in this build's layout: its environment block points to its
    // parameters, which hold the command line as a counted text in its memory.
    PROCESS_BASIC_INFORMATION basic{};
    ULONG written = 0;
    if (!NT_SUCCESS(
            NtQueryInformationProcess(process.get(), ProcessBasicInformation, &basic, sizeof basic, &written)) ||
        !basic.PebBaseAddress)
        return {};
    // An address in the target's memory, used only as a base for ReadProcessMemory and never
    // dereferenced here.
    const auto* peb = reinterpret_cast<const std::byte*>(basic.PebBaseAddress);
    PRTL_USER_PROCESS_PARAMETERS parameters = nullptr;
    if (!readFrom(process.get(), peb + offsetof(PEB, ProcessParameters), parameters) || !parameters)
        return {};
    UNICODE_STRING commandLine{};
    const auto* parametersBytes = reinterpret_cast<const std::byte*>(parameters);
    if (!readFrom(process.get(), parametersBytes + offsetof(RTL_USER_PROCESS_PARAMETERS, CommandLine), commandLine) ||
        !commandLine.Buffer || commandLine.Length == 0)
        return {};
    // Length counts bytes, not characters, and excludes any terminator: a Length of 40 gives a
    // 20-character string.
    QString text(commandLine.Length / sizeof(wchar_t), Qt::Uninitialized);
    SIZE_T read = 0;
    if (!ReadProcessMemory(process.get(), commandLine.Buffer, text.data(), commandLine.Length, &read))
        return {};
    // Cutting to the bytes actually read keeps uninitialized characters out if the read stopped
    // short.
    text.truncate(qsizetype(read / sizeof(wchar_t)));
    return text;
}

std::optional<quint32> WinServiceControl::findNetworkServiceHost() {
    // The snapshot's order decides which host counts as first.
    return firstNetworkServiceHost(processSnapshot(), readProcessCommandLine);
}

void WinServiceControl::endProcess(quint32 processId) {
    const OwnedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (process)
        TerminateProcess(process.get(), 1);
}

void WinServiceControl::startService(const QString& name) {
    // SC_MANAGER_CONNECT is enough access to open a single service.
    const OwnedServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return;
    const OwnedServiceHandle service(
        OpenServiceW(manager.get(), reinterpret_cast<const wchar_t*>(name.utf16()), SERVICE_START));
    if (service)
        StartServiceW(service.get(), 0, nullptr);
}

void WinServiceControl::enableDebugPrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return;
    const OwnedHandle owned(token);
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges can succeed without enabling anything when the token lacks the
    // privilege; neither result is checked.
    if (LookupPrivilegeValueW(nullptr, SE_DEBUG_NAME, &privileges.Privileges[0].Luid))
        AdjustTokenPrivileges(owned.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr);
}

} // namespace qovane
