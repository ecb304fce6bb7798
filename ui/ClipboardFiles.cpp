/*
 * Moves file lists to and from the clipboard through the FileMimeData helpers; the QStringList
 * readers drop what TFileList holds besides its files.
 */
#include "ui/ClipboardFiles.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ui {

QStringList FileListOf(const QMimeData* data) {
    return ReadFileList(data).files;
}

QStringList ClipboardFileList() {
    return ReadClipboardFileList().files;
}

TFileList ReadClipboardFileList() {
    return ReadFileList(QGuiApplication::clipboard()->mimeData());
}

void SetClipboardFileList(const QStringList& paths) {
    // The clipboard takes ownership of the new data.
    QGuiApplication::clipboard()->setMimeData(NewFileListMimeData(paths));
}

}  // namespace ui
