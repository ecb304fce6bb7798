#pragma once
// The clipboard's file list, read and written in the desktop's formats (FileMimeData.h).
#include <QStringList>

#include "ui/FileMimeData.h"

namespace ui {

// The local files named by the data; anything that is not a local file is left out.
QStringList FileListOf(const QMimeData* data);
QStringList ClipboardFileList();
// The whole list, with the entries that are not local files apart.
TFileList ReadClipboardFileList();
// Puts the files on the clipboard for a file manager to paste as a copy.
void SetClipboardFileList(const QStringList& paths);

}  // namespace ui
