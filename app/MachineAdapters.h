#pragma once

#include <memory>

namespace qovane {

struct AppConfig;
class BrowserCleaner;
struct DialAdapters;
class Ipv6Guard;
struct NetworkAdapters;
class Scheduler;

// What the client takes from the operating system it runs on when the configuration says
// "native"; app/linux and app/windows each provide these.

// The machine's routes, DNS values, ICMP echo and IPv6 switch, and the journal of changes where
// the client keeps one.
void makeMachineNetwork(NetworkAdapters& adapters, const AppConfig& config);

// The system's dial-up networking and the services around it.
void makeMachineDialing(DialAdapters& adapters, Scheduler& scheduler, NetworkAdapters& network, Ipv6Guard& ipv6);

// Cleans the desktop user's own browsers.
std::unique_ptr<BrowserCleaner> makeMachineBrowserCleaner();

} // namespace qovane
