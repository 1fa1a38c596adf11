#pragma once

namespace qovane {

struct AppConfig;
class Localizer;
class MachineIdentity;
class ServiceClient;
struct DialSession;
struct ServiceAnnouncement;

// What the account dialogs need: the account addresses built at sign-in and whether a
// connection is up, the account endpoint for use before sign-in, the client that posts, the
// language of the messages and what registration reports about this computer.
struct AccountFormContext {
    const ServiceAnnouncement& service;
    const DialSession& dial;
    const AppConfig& config;
    const ServiceClient& client;
    const Localizer& localizer;
    const MachineIdentity& machine;
};

} // namespace qovane
