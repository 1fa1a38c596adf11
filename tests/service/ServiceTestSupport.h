#pragma once

#include "core/config/AppConfig.h"
#include "server/LineService.h"
#include "server/ServiceContext.h"
#include "server/ServiceDatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qovane::service::testing {

// A clock the test moves by hand; service threads read it while the test sets it.
class ManualClock {
public:
    explicit ManualClock(const QDateTime& start) : now_(start) {}
    void set(const QDateTime& now);
    void advanceMs(qint64 ms);
    QDateTime now() const;
    ServiceClock clock() const;

private:
    mutable std::mutex mutex_;
    QDateTime now_;
};

// The moment every service test happens at, so expiry dates can be written out literally.
QDateTime testNow();

// Configuration with every endpoint on port 0 and the default protocol constants.
AppConfig portZeroConfig();

// What the client computes from name and password, written out from the protocol's rules.
QString expectedViewToken(const QString& name, const QString& password);
QString expectedCheckCode(const QString& name, const QString& password);

using Fields = std::vector<std::pair<QString, QString>>;

// UTF-8 percent-encoded form body, as the client sends it.
std::string formBody(const Fields& fields);

// A database in a temporary folder.
class DatabaseFixture : public ::testing::Test {
protected:
    DatabaseFixture();
    QString databasePath() const { return folder.filePath(QStringLiteral("service.db")); }

    QTemporaryDir folder;
    std::unique_ptr<ServiceDatabase> database;
    ManualClock clock{testNow()};
};

struct HttpAnswer {
    int status = 0; // 0: no answer at all
    QByteArray body;
    QString text() const; // body decoded from GBK
};

// The service running in-process on free ports over a temporary database.
class RunningServiceFixture : public DatabaseFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Requests to the system endpoint; `script` is below /sysadmin/useradmin/.
    HttpAnswer get(const std::string& target) const;
    HttpAnswer postScript(const std::string& script, const Fields& fields) const;
    HttpAnswer postRaw(const std::string& target, const std::string& body) const;
    QString postText(const std::string& script, const Fields& fields) const;

    void addAccount(const QString& name, const QString& password, const QDate& expires, int onlineLimit = 1,
                    std::optional<int> testMinutes = std::nullopt, const QString& info = {});

    AppConfig config = portZeroConfig();
    std::unique_ptr<LineService> service;
};

} // namespace qovane::service::testing
