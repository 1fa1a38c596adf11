/*
 * A rotation test rig built on ConnectionRig: it loads a line catalog in which each name gets a
 * host address derived from its first character, restores the line selection, selects region 0 and
 * reports the tree's focused row as the focus source. LineBrowser and IpRotation are wired to the
 * rig's state, views, scheduler and engine, and helpers let tests connect to a named line, turn on
 * timed changes or the hotkey, and read back which line was dialled.
 */
#pragma once

#include "tests/engine/ConnectionRig.h"
#include "tests/support/RecordingBrowserView.h"

#include "engine/lines/LineBrowser.h"
#include "engine/rotation/IpRotation.h"
#include "tests/doubles/RecordingClipboard.h"
#include "ui/lines/NamedLineChoiceView.h"

namespace qovane::testing {

// A connection rig whose line tree shows the lines "A", "B", "C" (or fewer), with rotation.
class RotationRig : public ConnectionRig {
public:
    explicit RotationRig(const QString& scenario = {}, const QStringList& names = {"A", "B", "C"})
        : ConnectionRig(scenario) {
        QString text = QStringLiteral("[Lines]\n");
        for (qsizetype i = 0; i < names.size(); ++i)
            text += names.at(i) + u'=' + catalogLine(hostOf(names.at(i)), "1", "2") + u'\n';
        loadCatalog(state, text);
        browser.restoreLineSelection();
        browser.regionClicked(0);
        focusSource = [this] {
            return tree.focused;
        };
    }

    static QString hostOf(const QString& name) {
        // The host ends in the first character's code, so "A" gives 203.0.113.65.
        return QStringLiteral("203.0.113.") + QString::number(name.at(0).unicode());
    }

    // The user focuses the row and presses connect.
    void connectTo(const QString& name) {
        tree.focusRow(tree.rowNamed(name));
        browser.treeClicked();
        connect();
        // Advancing the scheduled time lets the timed dial steps run before the test goes on.
        scheduler.advance(2000);
    }
    void autoChangeEvery(const char* seconds) {
        window.setChecked(QStringLiteral("aclcheck"), true);
        window.setText(QStringLiteral("acltime"), QString::fromLatin1(seconds));
    }
    void enableHotkey() {
        window.setChecked(QStringLiteral("shortcutkeycheck"), true);
        panel.saveSettings();
    }
    QString dialledLine() const {
        // Only A, B and C are checked, so other names or no match give an empty string.
        for (const char* name : {"A", "B", "C"})
            if (state.dial.serverAddress == hostOf(QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        return {};
    }

    RecordingBrowserView tree;
    RecordingClipboard clipboard;
    NamedLineChoiceView choice{window};
    LineBrowser browser{{state.lines, config, choice, tree, settings, clipboard, localizer}};
    // Declared after browser and tree, so both already exist when rotation is built with them.
    IpRotation rotation{{state, connectionView, localizer, scheduler, cleaner, *engine, browser, tree}};
};

} // namespace qovane::testing
