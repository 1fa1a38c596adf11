/*
 * Turns the engine's connection requests into reads and writes of named controls through a
 * ControlView, so the same engine code runs against any view that answers to these names.
 * connectRequest gathers the user's choices, the show methods put texts and colours on labels, and
 * the lock, unlock and session methods switch groups of controls on and off. No state is kept
 * apart from the reference, and the ControlView must outlive this object.
 */
#pragma once

#include "core/view/ControlView.h"
#include "engine/dial/ConnectionView.h"

#include <initializer_list>

namespace qovane {

// The main window's connection controls by their object names, the same for the Qt window,
// headless mode and the tests' recorder. Every control name the connection uses is here.
class NamedConnectionView final : public ConnectionView {
public:
    explicit NamedConnectionView(ControlView& window) : window_(window) {}

    ConnectRequest connectRequest() const override {
        ConnectRequest request;
        request.region = window_.text(QStringLiteral("AreaTxt2"));
        request.lineName = window_.text(QStringLiteral("IPAddrTxt"));
        // The PPTP button is checked first, so it wins if both buttons are set; with neither
        // checked, mode keeps ConnectRequest's default.
        if (window_.isChecked(QStringLiteral("rb_pptp")))
            request.mode = DialProtocol::Pptp;
        else if (window_.isChecked(QStringLiteral("rb_lp2p")))
            request.mode = DialProtocol::L2tp;
        request.strongEncryption = window_.isChecked(QStringLiteral("sCheckBox1"));
        return request;
    }

    // The choices as a user sets them, for a run without a screen.
    void chooseMode(DialProtocol mode) {
        window_.setChecked(QStringLiteral("rb_pptp"), mode == DialProtocol::Pptp);
        window_.setChecked(QStringLiteral("rb_lp2p"), mode == DialProtocol::L2tp);
    }
    void chooseStrongEncryption(bool strong) { window_.setChecked(QStringLiteral("sCheckBox1"), strong); }

    void showStatus(const QString& text, StatusTone tone) override {
        // Only the alert tone changes the colour; other tones leave whatever colour the label
        // already had.
        if (tone == StatusTone::Alert)
            alertStatus();
        window_.setText(QStringLiteral("statuslabel"), text);
    }
    void alertStatus() override { window_.setTextColor(QStringLiteral("statuslabel"), TextColor::Red); }
    void showConnectionState(const QString& text) override { window_.setText(QStringLiteral("StatusBar1_0"), text); }
    void showDialledLine(const QString& text) override { window_.setText(QStringLiteral("linelabel"), text); }
    void showMode(const QString& text) override { window_.setText(QStringLiteral("protocollabel"), text); }
    void showTraffic(const QString& text) override {
        window_.setText(QStringLiteral("StatusBar1_1"), text);
        window_.setText(QStringLiteral("datalabel"), text);
        // Every traffic update turns these three labels red; calmSessionLabels returns only two of
        // them to normal, leaving statuslabel as it is.
        for (const char* label : {"datalabel", "statuslabel", "linelabel"})
            window_.setTextColor(QLatin1String(label), TextColor::Red);
    }
    void clearTraffic() override { window_.setText(QStringLiteral("datalabel"), QString()); }
    void calmSessionLabels() override {
        window_.setTextColor(QStringLiteral("linelabel"), TextColor::Normal);
        window_.setTextColor(QStringLiteral("datalabel"), TextColor::Normal);
    }

    // Disables the line inputs, the mode buttons and the connect button, and enables only
    // disconnect; unlockConnectControls reverses each of these names.
    void lockConnectControls() override {
        enable({"IPAddrTxt", "AreaTxt2", "routetype", "sCheckBox1", "btn_conn"}, false);
        enable({"btn_disconn"}, true);
        enable({"rb_pptp", "rb_lp2p", "cesu", "btn_speed", "vt1", "linenametxt", "linenamesearch"}, false);
    }
    void unlockConnectControls() override {
        enable({"btn_speed", "vt1", "IPAddrTxt", "AreaTxt2", "routetype", "sCheckBox1", "btn_conn"}, true);
        enable({"btn_disconn"}, false);
        enable({"rb_pptp", "rb_lp2p", "cesu", "linenametxt", "linenamesearch"}, true);
    }
    // Unlike the lock, this leaves the line inputs alone and disables only com_game, btn_speed and
    // vt1. releaseSessionControls re-enables com_game and btn_zz, but not btn_speed or vt1.
    void showSessionControls() override {
        enable({"com_game", "btn_speed", "vt1"}, false);
        enable({"btn_disconn"}, true);
    }
    void releaseSessionControls() override { enable({"com_game", "btn_zz"}, true); }

    void focusLineBox() override { window_.setFocus(QStringLiteral("IPAddrTxt")); }
    void focusLineTree() override { window_.setFocus(QStringLiteral("vt1")); }
    // Selects by position: the name is looked up among the box's current items, and its index is
    // passed on.
    void selectLine(const QString& name) override {
        window_.setCurrentIndex(QStringLiteral("IPAddrTxt"),
                                int(window_.items(QStringLiteral("IPAddrTxt")).indexOf(name)));
    }
    // An empty control name addresses the window itself, so this reads its caption.
    QString windowCaption() const override { return window_.text(QString()); }

    void showMessage(MessageKind kind, const QString& text) override { window_.showMessage(kind, text); }
    bool askYesNo(const QString& text) override { return window_.askYesNo(text); }

private:
    // Each name is converted on its own, and every one gets the same enabled state.
    void enable(std::initializer_list<const char*> names, bool enabled) {
        for (const char* name : names)
            window_.setEnabled(QLatin1String(name), enabled);
    }

    ControlView& window_;
};

} // namespace qovane
