#include "ClipboardFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace ui {
namespace {

constexpr char kGnomeFiles[] = "x-special/gnome-copied-files";

QStringList LocalFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files.append(url.toLocalFile());
    return files;
}

}  // namespace

QStringList FileListOf(const QMimeData* data) {
    if (!data) return {};
    if (data->hasFormat(kGnomeFiles)) {
        // "copy" or "cut", then one url per line.
        const QStringList lines =
            QString::fromUtf8(data->data(kGnomeFiles)).split('\n', Qt::SkipEmptyParts);
        QList<QUrl> urls;
        for (qsizetype i = 1; i < lines.size(); ++i) urls.append(QUrl(lines[i].trimmed()));
        return LocalFiles(urls);
    }
    return data->hasUrls() ? LocalFiles(data->urls()) : QStringList();
}

QStringList ClipboardFileList() {
    return FileListOf(QGuiApplication::clipboard()->mimeData());
}

}  // namespace ui
