#pragma once
// File lists in the forms the desktop's file managers exchange, on the clipboard and in drags:
// the urls (Qt's default formats), GNOME's "x-special/gnome-copied-files" (which Thunar and
// Nautilus read instead) and KDE's "application/x-kde-cutselection" (Dolphin's copy or cut).
#include <QStringList>

class QMimeData;

namespace ui {

inline constexpr char kGnomeCopiedFiles[] = "x-special/gnome-copied-files";
inline constexpr char kKdeCutSelection[] = "application/x-kde-cutselection";
inline constexpr char kUriList[] = "text/uri-list";

// A new data object offering the files for a copy, never a move.
QMimeData* NewFileListMimeData(const QStringList& paths);

struct TFileList {
    QStringList files;    // local files, in the order given
    QStringList foreign;  // entries that are not local files, as the data named them
};

// The GNOME list when present (some file managers offer only that), else the urls. Blank lines
// and the comment lines of a uri list are no entries.
TFileList ReadFileList(const QMimeData* data);
// Whether the data offer a file list at all, whatever its entries name.
bool HasFileList(const QMimeData* data);
// The text the window reports when a list names something that is not a local file.
QString ForeignEntriesText(const QStringList& foreign);

}  // namespace ui
