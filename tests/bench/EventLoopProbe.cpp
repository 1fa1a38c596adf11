// The event-loop probe: drives the windowed client offscreen through sign-in against a service
// that answers 3 s late (requests the client allows less time, just before it would give up),
// a catalogue of 20 000 lines, a batch latency test over a region of 2 000 rows, a connect and
// a disconnect, and prints per phase the longest time the interface thread did not process
// events. Run by hand (never by CTest):
//
//     build/tests/bench/event_loop_probe
//
// Exit code 0 when every phase completed, whatever the figures; 1 when a phase did not finish
// within its limit (named on stderr) or the service could not be started.
//
// It touches the client only through runClientGui(), the widgets' object names and the
// configuration file, so the same program measures the client before and after changes to how
// it waits.

#include "app/gui/ClientGui.h"
#include "core/config/ConfigLoader.h"
#include "tests/bench/EventLoopProbeDriver.h"
#include "tests/bench/EventLoopProbeService.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

namespace qovane::probe {
namespace {

constexpr int serviceDelayMs = 3000;

QWidget* visibleWindow(const char* name) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String(name) && window->isVisible())
            return window;
    return nullptr;
}

template <typename Widget> Widget* control(const char* window, const char* name) {
    QWidget* owner = visibleWindow(window);
    return owner ? owner->findChild<Widget*>(QString::fromLatin1(name)) : nullptr;
}

QWidget* loginWindow() {
    return visibleWindow("Tfrmlogin");
}
QTreeWidget* lineTree() {
    return control<QTreeWidget>("Tfrmmain", "vt1");
}
QAbstractButton* mainButton(const char* name) {
    return control<QAbstractButton>("Tfrmmain", name);
}
QString statusText() {
    auto* label = control<QLabel>("Tfrmmain", "statuslabel");
    return label ? label->text() : QString();
}

QAbstractButton* regionTitle(const QString& region) {
    auto* bar = control<QWidget>("Tfrmmain", "sb");
    if (!bar)
        return nullptr;
    for (QAbstractButton* title : bar->findChildren<QAbstractButton*>())
        if (title->text() == region)
            return title;
    return nullptr;
}

// Every row has left the text all rows show before their first measurement.
bool everyRowMeasured(const QString& unmeasured) {
    QTreeWidget* tree = lineTree();
    if (!tree || tree->topLevelItemCount() != batchRegionRows)
        return false;
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        if (tree->topLevelItem(row)->text(1) == unmeasured)
            return false;
    return true;
}

// Clicks the first row of the line tree, which makes it the line a connect dials.
void chooseFirstLine() {
    QTreeWidget* tree = lineTree();
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    const QRect row = tree->visualItemRect(tree->topLevelItem(0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
}

struct RunState {
    QString idleBatchCaption;
    QString unmeasuredDelay;
    bool quitting = false;
};

// The user's way through the client, one phase per step.
QList<ProbeStep> userSteps(RunState& run) {
    return {
        {QStringLiteral("start-up"), {}, [] { return loginWindow() != nullptr; }, 60},
        {QStringLiteral("sign-in"),
         [] {
             QTest::keyClicks(control<QLineEdit>("Tfrmlogin", "edt_user"), QStringLiteral("demo"));
             QTest::keyClicks(control<QLineEdit>("Tfrmlogin", "edt_pass"), QStringLiteral("demo123"));
             QTest::mouseClick(control<QAbstractButton>("Tfrmlogin", "btn_login"), Qt::LeftButton);
         },
         [] { return visibleWindow("Tfrmmain") && !loginWindow(); }, 120},
        {QStringLiteral("catalogue shown"),
         {},
         [] { return regionTitle(batchRegion) && lineTree() && lineTree()->topLevelItemCount() > 0; },
         120},
        {QStringLiteral("region of 2000 rows"), [] { regionTitle(batchRegion)->click(); },
         [] {
             QTreeWidget* tree = lineTree();
             return tree->topLevelItemCount() == batchRegionRows &&
                    tree->topLevelItem(0)->text(0).startsWith(batchRegion);
         },
         60},
        {QStringLiteral("batch latency test"),
         [&run] {
             run.idleBatchCaption = mainButton("btn_speed")->text();
             run.unmeasuredDelay = lineTree()->topLevelItem(0)->text(1);
             mainButton("btn_speed")->click();
         },
         [&run] { return everyRowMeasured(run.unmeasuredDelay); }, 400},
        {QStringLiteral("latency test stop"), [] { mainButton("btn_speed")->click(); },
         [&run] { return mainButton("btn_speed")->text() == run.idleBatchCaption; }, 30},
        {QStringLiteral("connect"),
         [] {
             // Mode one: the emulated system's first L2TP dial would first set up its services.
             mainButton("rb_pptp")->click();
             chooseFirstLine();
             mainButton("btn_conn")->click();
         },
         [] { return statusText().contains(QStringLiteral("连接成功")); }, 120},
        {QStringLiteral("disconnect"), [] { mainButton("btn_disconn")->click(); },
         [] {
             return mainButton("btn_conn")->isEnabled() && !mainButton("btn_disconn")->isEnabled() &&
                    !statusText().contains(QStringLiteral("正在断开"));
         },
         60},
        {QStringLiteral("exit"),
         [] { visibleWindow("Tfrmmain")->findChild<QAction*>(QStringLiteral("N7"))->trigger(); },
         [&run] { return run.quitting; }, 60},
    };
}

void printFigure(const PhaseFigure& figure) {
    std::printf("%-22s %9.1f %17.1f %14d  %s\n", qPrintable(figure.name), double(figure.durationMs) / 1000.0,
                double(figure.longestGapUs) / 1000.0, figure.gapsOverLimit,
                !figure.finished                         ? "NOT FINISHED"
                : figure.longestGapUs > GapMeter::goalUs ? "over goal"
                                                         : "ok");
}

void printTable(const GapMeter& meter) {
    std::printf("\nLongest time the interface thread did not process events (goal: under %lld ms)\n\n",
                GapMeter::goalUs / 1000);
    std::printf("%-22s %9s %17s %14s\n", "phase", "took (s)", "longest gap (ms)", "gaps > 50 ms");
    for (const PhaseFigure& phase : meter.phases())
        printFigure(phase);
    printFigure(meter.overall());
    std::fflush(stdout);
}

int runProbe() {
    QTemporaryDir settingsFolder;
    ProbeService service(serviceDelayMs);
    std::fprintf(stderr, "probe: preparing the service and %d lines\n", catalogueLines);
    if (!service.start()) {
        std::fprintf(stderr, "probe: %s\n", qPrintable(service.errorText()));
        return 1;
    }
    AppConfig config;
    try {
        config = loadConfig(service.writeClientConfiguration(settingsFolder.path()));
    } catch (const ConfigError& error) {
        std::fprintf(stderr, "probe: %s\n", error.what());
        return 1;
    }

    GapMeter meter;
    RunState run;
    ProbeDriver driver(meter, userSteps(run), [&](const QString& phase) {
        meter.stop();
        printTable(meter);
        std::fprintf(stderr, "probe: phase \"%s\" did not finish within its limit\n", qPrintable(phase));
        // A client stuck in a nested loop cannot be unwound from outside; end the run here.
        service.stop();
        settingsFolder.remove();
        std::_Exit(1);
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&] {
        run.quitting = true;
        driver.poll();
    });
    meter.start();
    driver.start();
    runClientGui(config);
    meter.stop();
    printTable(meter);
    if (!driver.allFinished()) {
        std::fprintf(stderr, "probe: the client ended before every phase was done\n");
        return 1;
    }
    return 0;
}

} // namespace
} // namespace qovane::probe

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qovane"));
    QCoreApplication::setApplicationVersion(QStringLiteral("6.10.3.2"));
    return qovane::probe::runProbe();
}
