/*
 * Writes and reads file lists as MIME data for the clipboard and for drags. Writing turns the
 * paths into urls once and offers the same urls as a plain url list and in GNOME's form, with
 * KDE's mark beside them. Reading takes one form, cuts it into lines and sorts these into local
 * files and foreign entries, so that a caller can name what it cannot take.
 */
#include "ui/FileMimeData.h"

#include <QMimeData>
#include <QUrl>

namespace ui {
namespace {

QList<QUrl> UrlsOf(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    return urls;
}

QByteArray GnomeList(const QList<QUrl>& urls) {
    // No line feed after the last url: an empty last line breaks Nautilus.
    QByteArray text = "copy";
    // The line feed goes before each url: two files give "copy", feed, first url, feed, second
    // url.
    for (const QUrl& url : urls) text += '\n' + url.toEncoded();
    return text;
}

// The entries of a list as text lines; a uri list may carry comment lines.
QStringList Entries(const QByteArray& text, bool skipComments) {
    QStringList entries;
    for (const QByteArray& line : text.split('\n')) {
        const QString entry = QString::fromUtf8(line).trimmed();
        // The trimming above also takes the carriage return that ends the lines of a uri list.
        if (entry.isEmpty() || (skipComments && entry.startsWith('#'))) continue;
        entries.append(entry);
    }
    return entries;
}

}  // namespace

QMimeData* NewFileListMimeData(const QStringList& paths) {
    // Made without a parent, so the caller has to own it or hand it on.
    auto* data = new QMimeData;
    const QList<QUrl> urls = UrlsOf(paths);
    data->setUrls(urls);
    data->setData(kGnomeCopiedFiles, GnomeList(urls));
    data->setData(kKdeCutSelection, "0");
    return data;
}

TFileList ReadFileList(const QMimeData* data) {
    TFileList list;
    if (!data) return list;
    QStringList entries;
    if (data->hasFormat(kGnomeCopiedFiles)) {
        // "copy" or "cut", then one url per line.
        entries = Entries(data->data(kGnomeCopiedFiles), false);
        // The verb is dropped unread: a cut list is read just as a copied one.
        if (!entries.isEmpty()) entries.removeFirst();
    } else if (data->hasFormat(kUriList)) {
        entries = Entries(data->data(kUriList), true);
    }
    for (const QString& entry : entries) {
        const QUrl url(entry);
        // A bare path such as "/tmp/a" has no file scheme and counts as foreign.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            list.files.append(url.toLocalFile());
        else
            list.foreign.append(entry);
    }
    return list;
}

bool HasFileList(const QMimeData* data) {
    return data && (data->hasFormat(kGnomeCopiedFiles) || data->hasFormat(kUriList));
}

QString ForeignEntriesText(const QStringList& foreign) {
    return "Only files on this computer can be copied to the calculator; this is not one: " +
           foreign.join(", ");
}

}  // namespace ui
