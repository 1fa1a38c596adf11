#pragma once

#include <QString>

#include <optional>

namespace qovane {

// The DNS servers the next sessions use, in the order the dialog lists them.
enum class DnsChoice { adapterDefault, google, ali, openDns, secureDns, handTyped };

// The parts of the advanced settings dialog that carry a text of their own.
enum class AdvancedSettingsText { caption, okButton, cancelButton, otherGroup, trayChoice, dnsGroup };

// The advanced settings dialog as the engine sees it: the texts and choices it shows, and the
// choices the user made.
class AdvancedSettingsView {
public:
    virtual ~AdvancedSettingsView() = default;

    virtual void showText(AdvancedSettingsText part, const QString& text) = 0;
    virtual void showChoiceText(DnsChoice choice, const QString& text) = 0;

    virtual void checkDnsChoice(DnsChoice choice) = 0;
    // The first checked choice in the listed order; nothing when none is checked.
    virtual std::optional<DnsChoice> checkedDnsChoice() const = 0;
    virtual QString handTypedServers() const = 0;

    virtual void showMinimizeToTray(bool minimize) = 0;
    virtual bool minimizeToTray() const = 0;
    // Locked while connected, so the choice cannot change during a session.
    virtual void lockTrayChoice(bool locked) = 0;

    virtual void warn(const QString& text) = 0;
};

} // namespace qovane
