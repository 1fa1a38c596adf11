#pragma once

#include "core/ports/BrowserCleaner.h"

#include <QList>

namespace qovane {

// Cleans nothing: remembers the calls in order and fails those a test asks it to.
class EmulatedBrowserCleaner : public BrowserCleaner {
public:
    enum class Call { ClearCookies, ClearCache };

    bool clearCookies() override { return answer(Call::ClearCookies); }
    bool clearCache() override { return answer(Call::ClearCache); }

    // Every later call of that kind answers false (true again after setFailing(call, false)).
    void setFailing(Call call, bool failing = true);

    // Failed calls included.
    const QList<Call>& calls() const { return calls_; }

private:
    bool answer(Call call);

    QList<Call> calls_;
    QList<Call> failing_;
};

} // namespace qovane
