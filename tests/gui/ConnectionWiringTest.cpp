/*
 * Drives the real MainWindow, its connection controls wired to a ConnectionRig engine, and checks
 * that the connect and disconnect buttons, the Enter key, the line menu and the mode radio buttons
 * reach the emulated dialer and update the status and protocol labels. SetUp loads a one-line
 * catalogue and puts that region and line into the combo boxes before wiring, so every connect has
 * a line to dial. Dialling is seen only through the dialer's connection count, so a test
 * disconnects before it dials again.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/ConnectionRig.h"

#include "app/gui/ConnectionWiring.h"
#include "ui/common/WidgetControlView.h"
#include "ui/main/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qovane {
namespace {

using testing::catalogLine;
using testing::ConnectionRig;

// The real main window, its controls wired to an engine over the emulated dial-up network.
class ConnectionWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        loadCatalog(rig.state, QStringLiteral("[Lines]\nLine 01=") + catalogLine("203.0.113.10", "1", "2") + u'\n');
        view.setItems(QStringLiteral("AreaTxt2"), {QStringLiteral("Lines")});
        view.setCurrentIndex(QStringLiteral("AreaTxt2"), 0);
        view.setItems(QStringLiteral("IPAddrTxt"), {QStringLiteral("Line 01")});
        view.setCurrentIndex(QStringLiteral("IPAddrTxt"), 0);
        // The connection view passed here belongs to the rig, which was built over the control
        // view filled above, so a connect request is built from those combo choices.
        connectConnectionControls(window, *rig.engine, rig.connectionView);
        window.show();
    }

    template <typename T> T* control(const char* name) { return window.findChild<T*>(QLatin1String(name)); }
    // Exactly one open connection counts as dialling; none, or more than one, reads false.
    bool dialling() const { return rig.dialer.connections().size() == 1; }
    // A connection left open is a fatal failure, but inside a helper it returns only from the
    // helper, not from the calling test.
    void disconnect() {
        control<QPushButton>("btn_disconn")->click();
        ASSERT_FALSE(dialling());
    }

    // Members are built in this order and torn down in reverse: the control view needs the window,
    // and the rig needs the control view.
    MainWindow window;
    WidgetControlView view{&window};
    ConnectionRig rig{QString(), language::english, &view};
};

TEST_F(ConnectionWiringTest, TheButtonsConnectAndDisconnect) {
    control<QPushButton>("btn_conn")->click();
    EXPECT_TRUE(dialling());
    EXPECT_FALSE(control<QPushButton>("btn_conn")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("btn_disconn")->isEnabled());
    EXPECT_FALSE(control<QRadioButton>("rb_pptp")->isEnabled());
    EXPECT_EQ(control<QLabel>("statuslabel")->text(), "Connecting...");

    disconnect();
    EXPECT_TRUE(control<QPushButton>("btn_conn")->isEnabled());
    EXPECT_EQ(control<QLabel>("statuslabel")->text(), "Disconected");
}

TEST_F(ConnectionWiringTest, EnterAndTheLineMenuConnectToo) {
    QTest::keyClick(window.lineTree(), Qt::Key_Return);
    EXPECT_TRUE(dialling()) << "Enter in the line tree";
    disconnect();

    control<QAction>("N18")->trigger();
    EXPECT_TRUE(dialling()) << "the line menu";
    disconnect();

    // Focus moves off the line tree so that this Enter goes to the window itself, a different path
    // from the tree's Enter above.
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(dialling()) << "Enter in the window itself";
}

TEST_F(ConnectionWiringTest, TheRadioButtonsNameTheMode) {
    control<QRadioButton>("rb_pptp")->click();
    EXPECT_EQ(control<QLabel>("protocollabel")->text(), "Protocol: Mode one");
    control<QRadioButton>("rb_lp2p")->click();
    EXPECT_EQ(control<QLabel>("protocollabel")->text(), "Protocol: Mode two");
}

// A connect dials what the window shows when it starts: the chosen line, mode and encryption.
TEST_F(ConnectionWiringTest, AConnectTakesTheChoicesTheWindowShows) {
    struct Case {
        const char* radio;
        bool strong;
        DialProtocol mode;
    };
    // The two cases differ in every choice the request carries: radio button, mode and encryption.
    for (const Case& c : {Case{"rb_pptp", true, DialProtocol::Pptp}, Case{"rb_lp2p", false, DialProtocol::L2tp}}) {
        control<QRadioButton>(c.radio)->click();
        control<QCheckBox>("sCheckBox1")->setChecked(c.strong);
        // The request is read from the view without dialling, so the cases need no disconnect in
        // between.
        const ConnectRequest request = rig.connectionView.connectRequest();
        EXPECT_EQ(request.region, "Lines") << c.radio;
        EXPECT_EQ(request.lineName, "Line 01") << c.radio;
        EXPECT_EQ(request.mode, c.mode) << c.radio;
        EXPECT_EQ(request.strongEncryption, c.strong) << c.radio;
    }
}

} // namespace
} // namespace qovane
