/*
 * Builds a signed-in line browser over a catalogue text with every collaborator recorded or
 * emulated, so tests can inspect what it showed, stored and copied. Members are built in
 * declaration order: the state, views, settings, clipboard and marking converter come before the
 * localizer and the browser that use them. The constructor body then loads the catalogue, restores
 * the saved selection, and opens the first region, in that order, once all members exist.
 */
#pragma once

#include "tests/support/FakeConverters.h"
#include "tests/support/RecordingBrowserView.h"
#include "tests/support/RecordingControlView.h"

#include "adapters/emulated/EmulatedSettingsStore.h"
#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "engine/common/SessionState.h"
#include "engine/lines/LineBrowser.h"
#include "engine/lines/LineCatalog.h"
#include "tests/doubles/RecordingClipboard.h"
#include "ui/lines/NamedLineChoiceView.h"

namespace qovane::testing {

// A signed-in session's line browser over a catalogue text, its first region in the tree.
struct LineTreeRig {
    explicit LineTreeRig(const QString& catalogText) {
        loadCatalog(state, catalogText);
        browser.restoreLineSelection();
        // Region 0 is opened only after the selection is restored, so tests start from the
        // browser's state after a restore.
        browser.regionClicked(0);
    }

    SessionState state;
    AppConfig config;
    RecordingControlView window;
    NamedLineChoiceView choice{window};
    RecordingBrowserView view;
    EmulatedSettingsStore settings;
    RecordingClipboard clipboard;
    MarkingConverter converter;
    Localizer localizer{state.languageMode, converter};
    // Declared last, so every member named in its initializer is already built.
    LineBrowser browser{{state.lines, config, choice, view, settings, clipboard, localizer}};
};

} // namespace qovane::testing
