/*
 * Builds a short-lived certificate authority and the service certificates it signs by running the
 * openssl command-line tool, writing every file into the caller's folder. makeAuthority must run
 * first, because makeServiceCertificate signs with the authority's key and certificate at fixed
 * names in that folder. Every openssl run goes through one helper, which stores the failure text
 * in errorText_ and answers false.
 */
#include "tests/support/TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace qovane::testing {
namespace {

// Key options shared by every request: a new elliptic-curve key on the prime256v1 curve, written
// unencrypted because of -nodes, so no passphrase is asked for.
const QStringList ellipticKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                              QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

} // namespace

bool TestCertificates::openssl(const QStringList& arguments) {
    QProcess command;
    // Merging standard error into standard output lets the error text carry openssl's diagnostics,
    // whichever channel they were written to.
    command.setProcessChannelMode(QProcess::MergedChannels);
    command.start(QStringLiteral("openssl"), arguments);
    // A timeout, a crash and a nonzero exit all count as failure.
    if (!command.waitForFinished(30000) || command.exitStatus() != QProcess::NormalExit || command.exitCode() != 0) {
        // The message repeats the full command line. When the tool could not start at all, it says
        // "not found" in place of the tool's output.
        errorText_ = QStringLiteral("openssl %1: %2")
                         .arg(arguments.join(QLatin1Char(' ')), command.error() == QProcess::FailedToStart
                                                                    ? QStringLiteral("not found")
                                                                    : QString::fromUtf8(command.readAll()));
        return false;
    }
    return true;
}

bool TestCertificates::makeAuthority() {
    // A self-signed certificate that marks itself as an authority for signing certificates and
    // revocation lists, valid for two days. Its key stays in authority.key for later signing.
    return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ellipticKey +
                   QStringList{QStringLiteral("-keyout"), path(QStringLiteral("authority.key")), QStringLiteral("-out"),
                               authorityCertificate(), QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=Qovane Test Authority"),
                               QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                               QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
}

bool TestCertificates::makeServiceCertificate(const QString& name, const QString& alternativeName) {
    const QString request = path(name + QLatin1String(".csr"));
    const QString extensions = path(name + QLatin1String(".ext"));
    QFile extensionFile(extensions);
    if (!extensionFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        errorText_ = extensionFile.errorString();
        return false;
    }
    // The extension file gives the signed certificate its subject alternative name, marks it as no
    // authority, and limits it to server authentication.
    extensionFile.write(QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
                            .arg(alternativeName)
                            .toUtf8());
    extensionFile.close();
    // Two runs joined by &&: the first makes a key and a signing request, and the second signs
    // that request with the authority; the second runs only if the first succeeded.
    // -CAcreateserial creates the serial-number file when there is none.
    return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + ellipticKey +
                   QStringList{QStringLiteral("-keyout"), key(name), QStringLiteral("-out"), request,
                               QStringLiteral("-subj"), QStringLiteral("/CN=") + name}) &&
           openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                    QStringLiteral("-CA"), authorityCertificate(), QStringLiteral("-CAkey"),
                    path(QStringLiteral("authority.key")), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                    certificate(name), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                    extensions});
}

} // namespace qovane::testing
