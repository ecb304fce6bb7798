#pragma once
// Reading a file manager's file list from the clipboard.
#include <QStringList>

class QMimeData;

namespace ui {

// The local files named by the data: the GNOME list when present (some file managers offer
// only that), else the urls. Anything that is not a local file is left out.
QStringList FileListOf(const QMimeData* data);
QStringList ClipboardFileList();

}  // namespace ui
