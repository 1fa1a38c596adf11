#include "server/LineAnswers.h"

#include "core/text/Base64Text.h"
#include "protocol/Md5.h"
#include "server/AccountRules.h"
#include "server/AccountStore.h"
#include "server/FieldLimits.h"
#include "server/LineDocument.h"
#include "server/LineStore.h"
#include "server/Passwords.h"

namespace qovane::service {
namespace {

constexpr int issuedPasswordLength = 12;

QString field(const FormFields& fields, const char* name) {
    return fields.value(QLatin1String(name));
}

QString twiceEncoded(const QString& text) {
    return base64EncodeText(base64EncodeText(text));
}

// An IPv6 address needs brackets before a port is appended to it.
QString hostForPort(const QString& host) {
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

} // namespace

QString answerVersionCheck(ServiceContext& context, const QString& clientAddress) {
    const ServiceSettings settings = context.settings();
    const QString bypass = settings.bypass.isEmpty() ? context.advertisedHost : settings.bypass;
    const QString host = hostForPort(context.advertisedHost);
    const QString main =
        settings.main.isEmpty() ? host + QLatin1Char(':') + QString::number(context.systemPort) : settings.main;
    const QString download = settings.downloadUrl.isEmpty() ? QStringLiteral("%1://%2:%3/download/qovane-setup.exe")
                                                                  .arg(context.config.page.scheme, host)
                                                                  .arg(context.pagePort)
                                                            : settings.downloadUrl;
    const QStringList fields{
        clientAddress + QLatin1Char('-') + bypass,
        QStringList{settings.version, settings.updateMode, QStringLiteral("0"), QString::number(settings.intervalMs)}
            .join(QLatin1Char('-')),
        main,
        QLatin1Char('(') + download + QLatin1Char(')'),
        QStringLiteral("0"),
    };
    return fields.join(QLatin1Char('|'));
}

QString answerLineList(ServiceContext& context, const FormFields& query) {
    if (hasOversizedField(query))
        return {};
    AccountStore accounts(context.database, context.config.protocol);
    const auto account = accounts.find(field(query, "viewuser"));
    const QString token = field(query, "viewstr");
    if (!account || token.isEmpty() || token != account->viewToken)
        return {};
    return buildLineDocument(LineStore(context.database).all(), context.config.protocol.scramble);
}

// How a line's marknum decides what the client dials with:
//   "2"  the service issues a dial name and a fresh dial password for this one connection;
//   "8"  the service issues a dial name only, the client keeps its own password;
//   any other marknum, or a host that is no line, the client dials with its own account.
QString answerLineAuthorization(ServiceContext& context, const FormFields& fields) {
    if (hasOversizedField(fields))
        return QStringLiteral("error");
    const ProtocolConstants& protocol = context.config.protocol;
    AccountStore accounts(context.database, protocol);
    const auto account = accounts.authenticate(field(fields, "username"), field(fields, "Upassword"));
    if (!account || field(fields, "checkcode") != account->checkCode)
        return QStringLiteral("error");

    const auto line = LineStore(context.database).findByHost(field(fields, "serverip"));
    const QString marknum = line ? line->marknum : QString();
    if (marknum == QLatin1String("2")) {
        const QString dialName = issuedUserName(account->name);
        const QString password = randomPassword(issuedPasswordLength);
        // The line's PPP server must know the credentials before the client, which dials as
        // soon as it has them.
        if (context.pppSecrets)
            context.pppSecrets->issue(dialName, password, context.nowMs());
        return twiceEncoded(dialName) + protocol.issuedCredentialsSeparator +
               scramblePassword(password, protocol.scramble);
    }
    // The leading "u" keeps the first piece non-empty: the client drops empty leading pieces.
    if (marknum == QLatin1String("8"))
        return QStringLiteral("u") + protocol.issuedUserSeparator + twiceEncoded(issuedUserName(account->name));
    return protocol.ownCredentialsToken;
}

QString issuedUserName(const QString& accountName) {
    const QString prefix = QStringLiteral("qv");
    return isAcceptableNewName(accountName) ? prefix + accountName : prefix + md5Hex(accountName).left(12);
}

} // namespace qovane::service
