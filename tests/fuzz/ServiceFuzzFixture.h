#pragma once

#include "core/config/AppConfig.h"
#include "server/ServiceContext.h"
#include "server/ServiceDatabase.h"

#include <QDateTime>
#include <QString>

namespace qovane::service::fuzzing {

// The demo service in memory, put back to the demo's content before every input so that each
// input replays the same way.
//
// The demo's account and card passwords are stored with a single hashing round: a fuzz run
// checks thousands of them, and the product's cost would leave a few inputs per second. What
// the service itself hashes (registrations, password changes) keeps the product's cost, so an
// input makes only a few such requests.
class ServiceFuzzFixture {
public:
    static ServiceFuzzFixture& instance();

    // Demo content, the clock back at its start, registration open or closed.
    void reset(bool registrationOpen);
    void advanceMinutes(int minutes) { now_ = now_.addSecs(qint64(minutes) * 60); }

    ServiceDatabase& database() { return database_; }
    ServiceContext& context() { return context_; }

    // The first column of the first row of a constant query.
    qint64 scalar(const char* sql);

private:
    ServiceFuzzFixture();
    void cheapenDemoPasswords();

    QDateTime now_;
    ServiceDatabase database_;
    ServiceContext context_;
};

} // namespace qovane::service::fuzzing
