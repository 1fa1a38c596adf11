#pragma once

#include "server/Passwords.h"
#include "server/ServiceDatabase.h"

#include <QDate>
#include <QString>

#include <optional>

namespace qovane::service {

struct Card {
    QString id;
    PasswordRecord password;
    int days = 0;
    QDate expires; // invalid: the card never expires
    bool used = false;
};

// Top-up cards. A card's password is a secret like an account password and is kept hashed.
class CardStore {
public:
    explicit CardStore(ServiceDatabase& database) : database_(database) {}

    // False when the id is taken.
    bool add(const QString& id, const QString& password, int days, const QDate& expires);
    std::optional<Card> find(const QString& id);
    // False when the card is unknown or already used, so a card can be spent only once even
    // when two top-ups race for it.
    bool markUsed(const QString& id, const QString& account, qint64 nowMs);

private:
    ServiceDatabase& database_;
};

} // namespace qovane::service
