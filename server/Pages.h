#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace qovane::service {

// Where the client's embedded browser panes load their pages from.
inline constexpr const char* pageFolder = "/qvclient61032/";

// The file names served below pageFolder.
QStringList pageNames();

// The page's HTML, declaring the character set it will be sent in; nothing for other names.
// Plain markup with inline styles and no scripts, since the panes are small and offline-safe.
std::optional<QString> pageDocument(const QString& name, const QByteArray& charset);

} // namespace qovane::service
