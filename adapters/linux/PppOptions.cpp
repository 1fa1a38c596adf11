#include "adapters/linux/PppOptions.h"

#include <QRegularExpression>

namespace qovane {
namespace {

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

QStringList authenticationOptions(const DialEntry& entry) {
    // The entry's "require" flags list what may be used; pppd names what may not.
    QStringList refused{QStringLiteral("refuse-eap")};
    if (!(entry.options & DialOption::requirePap))
        refused << QStringLiteral("refuse-pap");
    if (!(entry.options & DialOption::requireChap))
        refused << QStringLiteral("refuse-chap");
    if (!(entry.options & DialOption::requireMsChap))
        refused << QStringLiteral("refuse-mschap");
    if (!(entry.options & DialOption::requireMsChap2))
        refused << QStringLiteral("refuse-mschap-v2");
    return refused;
}

QString mppeOption(MppeChoice choice) {
    switch (choice) {
    case MppeChoice::Require128:
        return QStringLiteral("require-mppe-128");
    case MppeChoice::Require:
        return QStringLiteral("require-mppe");
    case MppeChoice::Refuse:
        return QStringLiteral("nomppe");
    }
    return {};
}

} // namespace

TunnelKind tunnelKindOf(const DialEntry& entry) {
    return entry.vpnStrategy == VpnStrategy::L2tpOnly ? TunnelKind::L2tp : TunnelKind::Pptp;
}

std::vector<MppeChoice> mppeAttempts(const DialEntry& entry) {
    if (entry.encryptionType == EncryptionType::RequireMax)
        return {MppeChoice::Require128};
    return {MppeChoice::Require, MppeChoice::Refuse};
}

bool isDialableHost(const QString& host) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9.][A-Za-z0-9.-]{0,252}$"));
    return pattern.match(host).hasMatch();
}

QString pppWord(const QString& text) {
    QString escaped = text;
    escaped.replace(u'\\', QLatin1String("\\\\"));
    escaped.replace(u'"', QLatin1String("\\\""));
    return u'"' + escaped + u'"';
}

QString pppOptionsText(const DialEntry& entry, const PppRun& run) {
    if (hasControlCharacter(run.user) || hasControlCharacter(run.password) || run.user.isEmpty())
        return {};
    QStringList options;
    if (tunnelKindOf(entry) == TunnelKind::Pptp) {
        if (!isDialableHost(entry.serverAddress))
            return {};
        // The host route to the server is the client's own (given back at hang-up); pptp's would
        // stay behind.
        options << QStringLiteral("pty ") + pppWord(run.pptpProgram + u' ' + entry.serverAddress +
                                                    QStringLiteral(" --nolaunchpppd --nohostroute"));
    }
    options << QStringLiteral("name ") + pppWord(run.user);
    if (!run.password.isEmpty())
        options << QStringLiteral("password ") + pppWord(run.password);
    // The server authenticates us, not we it; the system's options may say otherwise.
    options << QStringLiteral("noauth");
    options << authenticationOptions(entry);
    options << mppeOption(run.mppe);
    if (run.mppe != MppeChoice::Refuse)
        options << QStringLiteral("nomppe-stateful");
    if (!(entry.options & DialOption::ipHeaderCompression))
        options << QStringLiteral("novj");
    // Routes of the session are the client's to make and give back, not pppd's; and the
    // distribution's scripts would rewrite the resolver file behind the client's back when asked
    // for the server's DNS servers.
    options << QStringLiteral("nodefaultroute") << QStringLiteral("noipdefault") << QStringLiteral("noproxyarp");
    // The tunnel carries IPv4 only; IPv6 is kept from leaving beside it instead.
    options << QStringLiteral("noipv6");
    // Nothing but this dial: no retries of pppd's own, and a dead link noticed within 30 s.
    options << QStringLiteral("maxfail 1") << QStringLiteral("nopersist") << QStringLiteral("lcp-echo-interval 10")
            << QStringLiteral("lcp-echo-failure 3");
    if (entry.idleDisconnectSeconds != idleDisconnectDisabled && entry.idleDisconnectSeconds != 0)
        options << QStringLiteral("idle %1").arg(entry.idleDisconnectSeconds);
    options << QStringLiteral("logfile ") + pppWord(run.logFile) << QStringLiteral("linkname ") + pppWord(run.linkName);
    return options.join(u'\n') + u'\n';
}

} // namespace qovane
