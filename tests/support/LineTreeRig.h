#pragma once

#include "tests/support/FakeConverters.h"
#include "tests/support/RecordingBrowserView.h"
#include "tests/support/RecordingControlView.h"

#include "app/SessionState.h"
#include "app/config/AppConfig.h"
#include "app/i18n/Localizer.h"
#include "lines/LineBrowser.h"
#include "lines/LineCatalog.h"
#include "platform/emulated/EmulatedSettingsStore.h"
#include "platform/emulated/RecordingClipboard.h"

namespace qovane::testing {

// A signed-in session's line browser over a catalogue text, its first region in the tree.
struct LineTreeRig {
    explicit LineTreeRig(const QString& catalogText) {
        loadCatalog(state, catalogText);
        browser.restoreLineSelection();
        browser.regionClick(0);
    }

    SessionState state;
    AppConfig config;
    RecordingControlView window;
    RecordingBrowserView view;
    EmulatedSettingsStore settings;
    RecordingClipboard clipboard;
    MarkingConverter converter;
    Localizer localizer{state.languageMode, converter};
    LineBrowser browser{{state, config, window, view, settings, clipboard, localizer}};
};

} // namespace qovane::testing
