/*
 * Computes the text answers of the account scripts from the posted form fields: sign-in check,
 * self-registration, card top-up and password change. Each answer first rejects oversized fields.
 * Every answer except registration then signs in through authenticate, which consults the
 * per-address sign-in brake when the failure limit setting is positive. Lookups go through
 * AccountStore and CardStore on the context's database, and the top-up makes its card and expiry
 * writes inside one transaction.
 */
#include "server/AccountAnswers.h"

#include "server/AccountRules.h"
#include "server/AccountStore.h"
#include "server/CardStore.h"
#include "server/FieldLimits.h"
#include "server/SessionStore.h"

#include <algorithm>

namespace qovane::service {
namespace {

// A missing field reads as an empty string, which the checks below treat like any wrong value.
QString field(const FormFields& fields, const char* name) {
    return fields.value(QLatin1String(name));
}

QString generatedAccountText(const Account& account, AnswerLanguage language) {
    const QString date = account.expires.toString(QStringLiteral("yyyy-MM-dd"));
    // Used only when the account has no stored info text. Any language other than English gets the
    // Chinese wording.
    if (language == AnswerLanguage::English)
        return QStringLiteral("Valid until ") + date;
    return QStringLiteral("有效期至 ") + date;
}

// The braces initialise positionally, so this order must match AccountContact's members.
AccountContact contactFrom(const FormFields& fields) {
    return {field(fields, "User_True"), field(fields, "User_Mobile"),  field(fields, "Email_Address"),
            field(fields, "User_QQ"),   field(fields, "User_Address"), field(fields, "usersid"),
            field(fields, "usermac"),   field(fields, "userpcname"),   field(fields, "userosname")};
}

// The account UserID and Upassword sign in to; none while the brake holds for the address.
std::optional<Account> authenticate(ServiceContext& context, const FormFields& fields, const QString& clientAddress) {
    AccountStore accounts(context.database, context.config.protocol);
    const QString name = field(fields, "UserID");
    const ServiceSettings settings = context.settings();
    // A failure limit of zero or less turns the brake off and checks the password directly.
    if (settings.signInFailures <= 0)
        return accounts.authenticate(name, field(fields, "Upassword"));
    // admit is asked before the password is checked, so a braked address is refused even with the
    // right password. The brake span goes from seconds to milliseconds in 64 bits, for example 300
    // s becomes 300000.
    if (!context.signInBrake.admit(clientAddress, name, context.nowMs(), settings.signInFailures,
                                   qint64(settings.signInBrakeSeconds) * 1000))
        return std::nullopt;
    auto account = accounts.authenticate(name, field(fields, "Upassword"));
    // Only a success is reported back to the brake here.
    if (account)
        context.signInBrake.recordSuccess(clientAddress, name);
    return account;
}

} // namespace

QString answerUserCheck(ServiceContext& context, const FormFields& fields, const QString& clientAddress,
                        AnswerLanguage language) {
    // An oversized field is answered like a wrong password, before any brake or database work.
    if (hasOversizedField(fields))
        return QStringLiteral("error");
    const auto account = authenticate(context, fields, clientAddress);
    if (!account)
        return QStringLiteral("error");
    // Expiry is checked before used-up time, so an expired test account answers "expire".
    if (isExpired(*account, context.today()))
        return QStringLiteral("expire");
    // The online time used comes from SessionStore. An account without test minutes is never used
    // up.
    if (isUsedUp(*account, SessionStore(context.database).usedOnlineMs(account->name)))
        return QStringLiteral("useup");
    return account->info.isEmpty() ? generatedAccountText(*account, language) : account->info;
}

QString answerRegistration(ServiceContext& context, const FormFields& fields) {
    // A closed registration answers "1" before any field is looked at.
    if (!context.settings().registrationOpen)
        return QStringLiteral("1");
    if (hasOversizedField(fields))
        return QStringLiteral("0");
    AccountStore accounts(context.database, context.config.protocol);
    const QString name = field(fields, "UserID");
    // A taken name is reported before the name and password rules, so "2" can answer even an
    // otherwise unacceptable form.
    if (accounts.find(name))
        return QStringLiteral("2");
    const QString password = field(fields, "Upassword");
    // For example, password "12345" answers "0" for being under 6 characters, and a name
    // containing a space fails the ASCII rule.
    if (!isAcceptableNewName(name) || password.size() < minimumPasswordLength ||
        password != field(fields, "Upassword2"))
        return QStringLiteral("0");

    NewAccount account;
    account.name = name;
    account.password = password;
    // A new account expires registrationDays after today and carries registrationTestMinutes of
    // test time.
    account.expires = context.today().addDays(registrationDays);
    account.onlineLimit = registrationOnlineLimit;
    account.testMinutes = registrationTestMinutes;
    account.contact = contactFrom(fields);
    // A registration racing another for the same name loses here rather than above.
    return accounts.add(account) ? QStringLiteral("ok") : QStringLiteral("2");
}

QString answerTopUp(ServiceContext& context, const FormFields& fields, const QString& clientAddress) {
    if (hasOversizedField(fields))
        return QStringLiteral("1");
    const auto account = authenticate(context, fields, clientAddress);
    AccountStore accounts(context.database, context.config.protocol);
    if (!account)
        return QStringLiteral("1");
    CardStore cards(context.database);
    const auto card = cards.find(field(fields, "mycardid"));
    // An unknown card, a used card and a wrong card password all answer "2".
    if (!card || card->used || !passwordMatches(card->password, field(fields, "mycardpass")))
        return QStringLiteral("2");
    const QDate today = context.today();
    // A card without a valid expiry never expires, and one that expires today still works.
    if (card->expires.isValid() && card->expires < today)
        return QStringLiteral("3");

    ServiceDatabase::Transaction transaction(context.database);
    // A failed markUsed answers "2" like an unusable card, returning before commit.
    if (!cards.markUsed(card->id, account->name, context.nowMs()))
        return QStringLiteral("2");
    // The account is read again inside the transaction so that its current expiry is used.
    const auto current = accounts.find(account->name);
    const QDate expires = current && current->expires.isValid() ? current->expires : today;
    // Days are added to the later of today and the current expiry. An account that expired last
    // week and gets a 30-day card runs 30 days from today. One still valid for 10 more days gets
    // 40 days from today.
    accounts.setExpiry(account->name, std::max(today, expires).addDays(card->days));
    transaction.commit();
    return QStringLiteral("ok");
}

QString answerPasswordChange(ServiceContext& context, const FormFields& fields, const QString& clientAddress) {
    if (hasOversizedField(fields))
        return QStringLiteral("1");
    const auto account = authenticate(context, fields, clientAddress);
    AccountStore accounts(context.database, context.config.protocol);
    if (!account)
        return QStringLiteral("1");
    const QString newPassword = field(fields, "Upassword1");
    // The new password must equal its repeat and have at least minimumPasswordLength characters.
    // It is not compared with the old one.
    if (newPassword != field(fields, "Upassword2") || newPassword.size() < minimumPasswordLength)
        return QStringLiteral("0");
    // setPassword also recomputes the stored view token and check code from the new password.
    accounts.setPassword(account->name, newPassword);
    return QStringLiteral("ok");
}

} // namespace qovane::service
