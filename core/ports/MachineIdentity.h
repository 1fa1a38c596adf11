#pragma once

#include <QString>

namespace qovane {

// What the registration form tells the service about this computer. Every operation answers
// the empty text (or, for the product name, just the bitness suffix) when it cannot find out.
class MachineIdentity {
public:
    virtual ~MachineIdentity() = default;

    // Product name of the operating system, a space, then "(64)" or "(32)".
    virtual QString osProductName() const = 0;

    // The short computer name, at most 15 characters.
    virtual QString computerName() const = 0;

    // A stable identifier of the user the program runs as, in the "S-1-..." form.
    virtual QString currentUserSid() const = 0;

    // MAC address ("00-1A-2B-...") of the adapter that reaches the default gateway.
    virtual QString gatewayAdapterMac() const = 0;
};

} // namespace qovane
