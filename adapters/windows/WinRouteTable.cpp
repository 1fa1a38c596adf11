/*
 * Reads the IPv4 forward, ARP and adapter tables through IP Helper into the program's own row
 * types, and writes forward rows back. Each read goes through readIpHelperTable, given the call
 * and the error code that means "buffer too small". The fixed MIB structures are then converted by
 * the IpHelperRows helpers. Route creation and deletion both go through requestFor, which settles
 * the interface index before the row reaches the system.
 */
#include "adapters/windows/WinRouteTable.h"

#include "adapters/windows/IpHelperRows.h"

namespace qovane {
namespace {

std::optional<std::vector<ForwardRow>> readForwardTable() {
    const auto buffer = readIpHelperTable(
        [](std::byte* data, ULONG* size) {
            return GetIpForwardTable(reinterpret_cast<PMIB_IPFORWARDTABLE>(data), size, TRUE);
        },
        ERROR_INSUFFICIENT_BUFFER);
    if (!buffer)
        return std::nullopt;
    const auto* table = reinterpret_cast<const MIB_IPFORWARDTABLE*>(buffer->data());
    std::vector<ForwardRow> rows;
    rows.reserve(table->dwNumEntries);
    // The count comes from the table's header, and the rows follow it in the buffer
    // readIpHelperTable filled.
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        rows.push_back(forwardRowFromMib(table->table[i]));
    return rows;
}

bool interfaceExists(quint32 index) {
    MIB_IFROW row{};
    row.dwIndex = index;
    // Index 0 never counts as existing. Otherwise, GetIfEntry succeeding is the test.
    return index != 0 && GetIfEntry(&row) == NO_ERROR;
}

std::optional<quint32> interfaceReaching(quint32 address) {
    DWORD index = 0;
    // Address 0 is not looked up, and any GetBestInterface failure also gives nullopt.
    if (address == 0 || GetBestInterface(address, &index) != NO_ERROR)
        return std::nullopt;
    return quint32(index);
}

MIB_IPFORWARDROW requestFor(const ForwardRow& row) {
    MIB_IPFORWARDROW mib = mibFromForwardRow(row);
    const bool exists = interfaceExists(row.interfaceIndex);
    // GetBestInterface is asked only when the named interface is missing. interfaceForRoute then
    // picks from the row, its existence and that fallback.
    mib.dwForwardIfIndex = interfaceForRoute(row, exists, exists ? std::nullopt : interfaceReaching(row.nextHop));
    return mib;
}

} // namespace

std::optional<std::vector<ForwardRow>> WinRouteTable::forwardTable() const {
    auto rows = readForwardTable();
    // Rows are put in sortForwardRows' order, whatever order the system returned.
    if (rows)
        sortForwardRows(*rows);
    return rows;
}

std::optional<std::vector<NeighbourRow>> WinRouteTable::neighbourTable() const {
    const auto buffer = readIpHelperTable(
        [](std::byte* data, ULONG* size) {
            return GetIpNetTable(reinterpret_cast<PMIB_IPNETTABLE>(data), size, FALSE);
        },
        ERROR_INSUFFICIENT_BUFFER, true);
    if (!buffer)
        return std::nullopt;
    std::vector<NeighbourRow> rows;
    // An empty buffer is answered with no rows, without reading a table header from it.
    if (buffer->empty())
        return rows;
    const auto* table = reinterpret_cast<const MIB_IPNETTABLE*>(buffer->data());
    rows.reserve(table->dwNumEntries);
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        rows.push_back(neighbourRowFromMib(table->table[i]));
    return rows;
}

std::vector<AdapterInfo> WinRouteTable::adapters() const {
    const auto buffer = readIpHelperTable(
        [](std::byte* data, ULONG* size) { return GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(data), size); },
        ERROR_BUFFER_OVERFLOW, true);
    std::vector<AdapterInfo> result;
    // A failed read and an empty buffer both give no adapters, since this method has no way to
    // report failure.
    if (!buffer || buffer->empty())
        return result;
    // GetAdaptersInfo chains the adapters through Next inside the one buffer, and the chain ends
    // at a null.
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer->data()); adapter; adapter = adapter->Next)
        result.push_back(adapterInfoFromMib(*adapter));
    return result;
}

bool WinRouteTable::createRoute(const ForwardRow& row) {
    MIB_IPFORWARDROW mib = requestFor(row);
    // Only NO_ERROR counts as success, and the error code itself is dropped.
    return CreateIpForwardEntry(&mib) == NO_ERROR;
}

bool WinRouteTable::deleteRoute(const ForwardRow& row) {
    MIB_IPFORWARDROW mib = requestFor(row);
    return DeleteIpForwardEntry(&mib) == NO_ERROR;
}

} // namespace qovane
