#include "adapters/windows/WinRouteTable.h"

#include "adapters/windows/IpHelperRows.h"

#include <algorithm>
#include <cstddef>

namespace qovane {
namespace {

// A table may grow between the call that measures it and the one that fills it; a few
// rounds cover a table that is being changed while it is read.
constexpr int readAttempts = 4;

// Runs one of IP Helper's two-call table reads: the first call, without a buffer, must report
// the size it needs with `tooSmall`; the second fills the buffer. Nothing when the table cannot
// be read; an empty buffer when the system says it has no rows (ERROR_NO_DATA) and the caller
// takes that as an empty table.
template <typename Read>
std::optional<std::vector<std::byte>> readTable(Read read, DWORD tooSmall, bool noDataIsEmpty = false) {
    ULONG size = 0;
    const DWORD first = read(nullptr, &size);
    if (first == ERROR_NO_DATA && noDataIsEmpty)
        return std::vector<std::byte>();
    if (first != tooSmall)
        return std::nullopt;
    for (int attempt = 0; attempt < readAttempts; ++attempt) {
        // Room for at least the table's count, so an empty table still reads as one.
        std::vector<std::byte> buffer(std::max<std::size_t>(size, sizeof(DWORD) * 2));
        size = ULONG(buffer.size());
        const DWORD result = read(buffer.data(), &size);
        if (result == NO_ERROR)
            return buffer;
        if (result != tooSmall)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::vector<ForwardRow>> readForwardTable() {
    const auto buffer = readTable(
        [](std::byte* data, ULONG* size) {
            return GetIpForwardTable(reinterpret_cast<PMIB_IPFORWARDTABLE>(data), size, TRUE);
        },
        ERROR_INSUFFICIENT_BUFFER);
    if (!buffer)
        return std::nullopt;
    const auto* table = reinterpret_cast<const MIB_IPFORWARDTABLE*>(buffer->data());
    std::vector<ForwardRow> rows;
    rows.reserve(table->dwNumEntries);
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        rows.push_back(forwardRowFromMib(table->table[i]));
    return rows;
}

bool interfaceExists(quint32 index) {
    MIB_IFROW row{};
    row.dwIndex = index;
    return index != 0 && GetIfEntry(&row) == NO_ERROR;
}

std::optional<quint32> interfaceReaching(quint32 address) {
    DWORD index = 0;
    if (address == 0 || GetBestInterface(address, &index) != NO_ERROR)
        return std::nullopt;
    return quint32(index);
}

MIB_IPFORWARDROW requestFor(const ForwardRow& row) {
    MIB_IPFORWARDROW mib = mibFromForwardRow(row);
    const bool exists = interfaceExists(row.interfaceIndex);
    mib.dwForwardIfIndex = interfaceForRoute(row, exists, exists ? std::nullopt : interfaceReaching(row.nextHop));
    return mib;
}

} // namespace

std::optional<std::vector<ForwardRow>> WinRouteTable::forwardTable() const {
    auto rows = readForwardTable();
    if (rows)
        sortForwardRows(*rows);
    return rows;
}

std::optional<std::vector<NeighbourRow>> WinRouteTable::neighbourTable() const {
    const auto buffer =
        readTable([](std::byte* data,
                     ULONG* size) { return GetIpNetTable(reinterpret_cast<PMIB_IPNETTABLE>(data), size, FALSE); },
                  ERROR_INSUFFICIENT_BUFFER, true);
    if (!buffer)
        return std::nullopt;
    std::vector<NeighbourRow> rows;
    if (buffer->empty())
        return rows;
    const auto* table = reinterpret_cast<const MIB_IPNETTABLE*>(buffer->data());
    rows.reserve(table->dwNumEntries);
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        rows.push_back(neighbourRowFromMib(table->table[i]));
    return rows;
}

std::vector<AdapterInfo> WinRouteTable::adapters() const {
    const auto buffer = readTable(
        [](std::byte* data, ULONG* size) { return GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(data), size); },
        ERROR_BUFFER_OVERFLOW, true);
    std::vector<AdapterInfo> result;
    if (!buffer || buffer->empty())
        return result;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer->data()); adapter; adapter = adapter->Next)
        result.push_back(adapterInfoFromMib(*adapter));
    return result;
}

bool WinRouteTable::createRoute(const ForwardRow& row) {
    MIB_IPFORWARDROW mib = requestFor(row);
    return CreateIpForwardEntry(&mib) == NO_ERROR;
}

bool WinRouteTable::deleteRoute(const ForwardRow& row) {
    MIB_IPFORWARDROW mib = requestFor(row);
    return DeleteIpForwardEntry(&mib) == NO_ERROR;
}

} // namespace qovane
