#pragma once

#include "core/config/AppConfig.h"
#include "server/Passwords.h"
#include "server/ServiceDatabase.h"

#include <QDate>
#include <QString>

#include <optional>

namespace qovane::service {

// What a registration records about the person and the machine; kept for the operator only.
struct AccountContact {
    QString trueName;
    QString mobile;
    QString email;
    QString qq;
    QString address;
    QString machineSid;
    QString machineMac;
    QString machineName;
    QString machineOs;
};

struct NewAccount {
    QString name;
    QString password;
    QDate expires;
    int onlineLimit = 1;
    std::optional<int> testMinutes; // set: a test account with that many minutes
    QString info;                   // empty: the service generates the account text
    AccountContact contact;
};

struct Account {
    QString name;
    PasswordRecord password;
    QString viewToken;
    QString checkCode;
    QDate expires;
    int onlineLimit = 1;
    std::optional<int> testMinutes;
    QString info;
};

// The accounts table. Names compare exactly (case-sensitive), as the client sends them.
class AccountStore {
public:
    AccountStore(ServiceDatabase& database, const ProtocolConstants& protocol)
        : database_(database), protocol_(protocol) {}

    // False when the name is taken.
    bool add(const NewAccount& account);
    std::optional<Account> find(const QString& name);
    // The account when the password is right; nothing for an unknown name or a wrong password.
    std::optional<Account> authenticate(const QString& name, const QString& password);
    std::optional<AccountContact> contact(const QString& name);

    void setPassword(const QString& name, const QString& password);
    void setExpiry(const QString& name, const QDate& expires);

private:
    ServiceDatabase& database_;
    ProtocolConstants protocol_;
};

} // namespace qovane::service
