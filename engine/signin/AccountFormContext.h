#pragma once

namespace qovane {

struct AppConfig;
class Localizer;
class MachineIdentity;
class ServiceClient;
struct SessionState;

// What the account dialogs need from the session: whether a connection is up and the account
// addresses built at sign-in, the account endpoint for use before sign-in, the client that
// posts, the language of the messages and what registration reports about this computer.
struct AccountFormContext {
    SessionState& session;
    const AppConfig& config;
    const ServiceClient& client;
    const Localizer& localizer;
    const MachineIdentity& machine;
};

} // namespace qovane
