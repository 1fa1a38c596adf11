/*
 * Reads and writes the accounts table of the service database through prepared SQLite statements,
 * each under the database lock. Passwords are stored as salted hash records. The view token and
 * check code the protocol needs are derived from the plain name and password, so they are
 * rewritten whenever the hash is. authenticate builds on find, and contact reads the registration
 * details separately.
 */
#include "server/AccountStore.h"

#include "server/ProtocolDigests.h"

namespace qovane::service {
namespace {

// Expiry is written in this format and parsed back with it, so both directions share this
// constant.
const QString dateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

bool AccountStore::add(const NewAccount& account) {
    // The password is hashed before the lock is taken, so the iterated hash runs outside it.
    const PasswordRecord password = hashPassword(account.password);
    const AccountContact& contact = account.contact;
    auto guard = database_.lock();
    // ON CONFLICT DO NOTHING turns a taken name into a no-op rather than an error. changes() then
    // reports 0, and add returns false.
    SqliteStatement insert = database_.prepare(
        "INSERT INTO accounts (name, password_hash, password_salt, password_iterations, view_token, check_code,"
        " expires, online_limit, test_minutes, info, true_name, mobile, email, qq, address, machine_sid,"
        " machine_mac, machine_name, machine_os)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)"
        " ON CONFLICT (name) DO NOTHING");
    insert.bind(1, account.name).bind(2, password.hashHex).bind(3, password.saltHex).bind(4, password.iterations);
    // The token and code need the plain password, so they can only be computed here and in
    // setPassword.
    insert.bind(5, viewToken(account.name, account.password, protocol_));
    insert.bind(6, checkCode(account.name, account.password, protocol_));
    insert.bind(7, account.expires.toString(dateFormat)).bind(8, account.onlineLimit);
    // No test minutes is stored as NULL, which find reads back as an empty optional, meaning an
    // account that is never used up.
    if (account.testMinutes)
        insert.bind(9, *account.testMinutes);
    else
        insert.bindNull(9);
    // Empty info is stored as NULL rather than as an empty text.
    if (account.info.isEmpty())
        insert.bindNull(10);
    else
        insert.bind(10, account.info);
    insert.bind(11, contact.trueName).bind(12, contact.mobile).bind(13, contact.email).bind(14, contact.qq);
    insert.bind(15, contact.address).bind(16, contact.machineSid).bind(17, contact.machineMac);
    insert.bind(18, contact.machineName).bind(19, contact.machineOs);
    insert.run();
    // changes() is read while the lock is still held, so another writer cannot alter it in
    // between.
    return database_.changes() == 1;
}

std::optional<Account> AccountStore::find(const QString& name) {
    auto guard = database_.lock();
    SqliteStatement select = database_.prepare(
        "SELECT name, password_hash, password_salt, password_iterations, view_token, check_code, expires,"
        " online_limit, test_minutes, info FROM accounts WHERE name = ?1");
    select.bind(1, name);
    // No row means no account of that name.
    if (!select.step())
        return std::nullopt;
    Account account;
    account.name = select.text(0);
    account.password = {select.text(1), select.text(2), int(select.integer(3))};
    account.viewToken = select.text(4);
    account.checkCode = select.text(5);
    // An unparsable stored date gives an invalid QDate, which isExpired treats as expired.
    account.expires = QDate::fromString(select.text(6), dateFormat);
    account.onlineLimit = int(select.integer(7));
    if (!select.isNull(8))
        account.testMinutes = int(select.integer(8));
    account.info = select.text(9);
    return account;
}

std::optional<Account> AccountStore::authenticate(const QString& name, const QString& password) {
    std::optional<Account> account = find(name);
    // A missing account and a wrong password both give nullopt, so callers cannot tell them apart.
    if (!account || !passwordMatches(account->password, password))
        return std::nullopt;
    return account;
}

std::optional<AccountContact> AccountStore::contact(const QString& name) {
    auto guard = database_.lock();
    SqliteStatement select =
        database_.prepare("SELECT true_name, mobile, email, qq, address, machine_sid, machine_mac, machine_name,"
                          " machine_os FROM accounts WHERE name = ?1");
    select.bind(1, name);
    if (!select.step())
        return std::nullopt;
    // The columns are in the same positional order as AccountContact and contactFrom.
    return AccountContact{select.text(0), select.text(1), select.text(2), select.text(3), select.text(4),
                          select.text(5), select.text(6), select.text(7), select.text(8)};
}

void AccountStore::setPassword(const QString& name, const QString& password) {
    const PasswordRecord record = hashPassword(password);
    auto guard = database_.lock();
    // Hash, salt, iterations, view token and check code are replaced in one statement, so they
    // stay in step. An unknown name updates no row and reports nothing.
    SqliteStatement update =
        database_.prepare("UPDATE accounts SET password_hash = ?2, password_salt = ?3, password_iterations = ?4,"
                          " view_token = ?5, check_code = ?6 WHERE name = ?1");
    update.bind(1, name).bind(2, record.hashHex).bind(3, record.saltHex).bind(4, record.iterations);
    update.bind(5, viewToken(name, password, protocol_)).bind(6, checkCode(name, password, protocol_));
    update.run();
}

void AccountStore::setExpiry(const QString& name, const QDate& expires) {
    auto guard = database_.lock();
    SqliteStatement update = database_.prepare("UPDATE accounts SET expires = ?2 WHERE name = ?1");
    // An unknown name updates no row, and nothing is returned to tell the caller.
    update.bind(1, name).bind(2, expires.toString(dateFormat));
    update.run();
}

} // namespace qovane::service
