#pragma once

#include <QString>

namespace qovane::testing {

// A certificate authority made for one test and the service certificates it signs, as PEM files
// in a folder the caller owns. Made with the openssl command, elliptic-curve keys (fast), valid
// for two days.
class TestCertificates {
public:
    explicit TestCertificates(QString folder) : folder_(std::move(folder)) {}

    // Makes the authority; false (with the reason in errorText()) when openssl failed.
    bool makeAuthority();
    // Makes "NAME.crt" and "NAME.key", signed by the authority, for the given subject
    // alternative name ("IP:127.0.0.1", "DNS:elsewhere.test").
    bool makeServiceCertificate(const QString& name, const QString& alternativeName);

    QString authorityCertificate() const { return path(QStringLiteral("authority.crt")); }
    QString certificate(const QString& name) const { return path(name + QLatin1String(".crt")); }
    QString key(const QString& name) const { return path(name + QLatin1String(".key")); }
    QString errorText() const { return errorText_; }

private:
    QString path(const QString& file) const { return folder_ + QLatin1Char('/') + file; }
    bool openssl(const QStringList& arguments);

    QString folder_;
    QString errorText_;
};

} // namespace qovane::testing
