/*
 * Assembles a latency-test session on top of LineTreeRig. It adds a scripted echo service, virtual
 * workers on a virtual scheduler, and a LatencyTester wired to the rig's line state, line choice,
 * browser and localizer. lineEntry writes catalogue rows whose address is scrambled, so the
 * catalogue text holds it in the same form the loader reads back.
 */
#pragma once

#include "tests/support/LineTreeRig.h"
#include "tests/support/VirtualLatencyWorkers.h"

#include "core/i18n/Localizer.h"
#include "core/ports/EchoService.h"
#include "engine/lines/LatencyTester.h"
#include "protocol/Scramble.h"
#include "tests/doubles/VirtualScheduler.h"

#include <QHash>
#include <QList>

#include <deque>
#include <functional>

namespace qovane::testing {

// Answers by host (silent when unknown), or in turn from `series` while it has answers left.
class ScriptedEcho : public EchoService {
public:
    struct Request {
        QString host;
        int payloadBytes = 0;
        int ttl = 0;
        int timeoutMs = 0;
    };

    std::optional<int> echo(const QString& host, int payloadBytes, int ttl, int timeoutMs) override {
        requests.append({host, payloadBytes, ttl, timeoutMs});
        // whileEchoing runs after the request is recorded but before an answer is chosen, so a
        // test can act in the middle of a measurement.
        if (whileEchoing)
            whileEchoing();
        if (!series.empty()) {
            const std::optional<int> answer = series.front();
            series.pop_front();
            return answer;
        }
        return byHost.value(host, std::nullopt);
    }

    QHash<QString, std::optional<int>> byHost;
    std::deque<std::optional<int>> series;
    QList<Request> requests;
    std::function<void()> whileEchoing;
};

inline QString lineEntry(const QString& name, const char* host) {
    // Every entry gets the same trailing fields, 99% among them, so only the name and the host
    // differ between rows.
    return name + QLatin1Char('=') + scrambleLineAddress(QString::fromLatin1(host), ScrambleConstants{}) +
           QStringLiteral(",99%,1,1|1,\n");
}

// A session whose first region is shown in the tree, with the batch button idle.
struct LatencyRig : LineTreeRig {
    explicit LatencyRig(const QString& catalogText) : LineTreeRig(catalogText) {
        // The tester reads this caption to tell start from stop, so the rig begins on the idle
        // text.
        window.setText(QStringLiteral("btn_speed"), QStringLiteral("批量测速"));
    }

    QString caption() const { return window.text(QStringLiteral("btn_speed")); }

    // Declared before workers and tester because both take it in their initializers, and members
    // are built in declaration order.
    VirtualScheduler scheduler;
    ScriptedEcho echo;
    VirtualLatencyWorkers workers{scheduler};
    LatencyTester tester{{state.lines, choice, browser, scheduler, echo, workers, localizer}};
};

} // namespace qovane::testing
