#pragma once

#include "core/ports/UrlOpener.h"

#include <QStringList>

namespace qovane {

// Opens nothing; remembers what it was asked to open (headless runs print it, tests check it).
class RecordingUrlOpener : public UrlOpener {
public:
    void open(const QString& url) override { opened.append(url); }
    QStringList opened;
};

} // namespace qovane
