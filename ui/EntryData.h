#pragma once
// What a tree node or a list item carries besides its text: the session's entry of the object or
// folder it shows (calculator name, kind, type code, listed size), so that nothing is decided
// from a picture or read back from a cell's text.
#include <QMetaType>
#include <QString>
#include <optional>
#include <string>

#include "session/Entry.h"

Q_DECLARE_METATYPE(kalix::session::Entry)

namespace ui {

// The item data role that holds the entry (a kalix::session::Entry).
inline constexpr int kEntryRole = Qt::UserRole + 10;

// The picture of an entry's kind, an index of ImageList.h.
int ImageOf(kalix::session::EntryKind kind);
// The name as the window shows it.
inline QString ShownName(const kalix::session::Entry& entry) {
    return QString::fromStdString(entry.displayName);
}

}  // namespace ui
