// The main window's commands on the listed objects. Objects leave the calculator by a drag out of
// the list or a copy, files arrive by a drop on the list or a paste; delete and rename in place.
//
// A drag fetches its objects before it starts, under the progress dialog, and starts once they
// have all arrived, if the button is still held. On X11 the file
// managers read the dragged data while the pointer only hovers over them, and copy the files as
// soon as the button is released, while a Qt target waits only 5 s for the data: a fetch at the
// drop, or when the target first asks, cannot serve a transfer that takes tens of seconds at
// 9600 bit/s. Fetched first, the files are complete before any target can see them, and a
// cancelled drag leaves them only in the private temporary folder.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>

#include "backup/FileNames.h"
#include "platform/TempFolder.h"
#include "ui/ButtonReleaseWatch.h"
#include "ui/ClipboardFiles.h"
#include "ui/EntryData.h"
#include "ui/ErrorReport.h"
#include "ui/FileMimeData.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowOperation.h"
#include "ui/SendFilesDialog.h"

namespace session = kalix::session;

namespace {

// How far the pointer must move from the press point, along either axis, to start a drag.
constexpr int kDragThreshold = 10;
const QPoint kNoPress(-1, -1);

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QStringList PathsOf(const QList<MainWindow::TSourceFile>& files) {
    QStringList paths;
    for (const MainWindow::TSourceFile& file : files) paths.append(file.path);
    return paths;
}

}  // namespace

void MainWindow::onListMousePress(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/,
                                  const QPoint& at) {
    dragOrigin = button == Qt::LeftButton ? at : kNoPress;
}

void MainWindow::onListMouseRelease(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/,
                                    const QPoint& /*at*/) {
    if (button == Qt::LeftButton) dragOrigin = kNoPress;
}

void MainWindow::onListMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers /*shift*/,
                                 const QPoint& at) {
    if (dragging) return;
    if (!(buttons & (Qt::LeftButton | Qt::RightButton))) return;
    if (std::abs(at.x() - dragOrigin.x()) < kDragThreshold &&
        std::abs(at.y() - dragOrigin.y()) < kDragThreshold)
        return;
    if (core_->SelectedCount() == 0) return;
    // The drag reads from the calculator: its fetch waits behind what runs on the line.
    if (!core_->Session() || !ShownFolder()) return;

    const std::string temporary = platform::GetTempDir();
    sourceFiles = SourceFilesOf();
    dragging = true;
    objectList->setAcceptDrops(false);
    objectList->NoteDragStarted();
    releaseWatch_ = std::make_unique<TButtonReleaseWatch>(qApp);
    // The progress dialog takes the pointer while the objects arrive.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    const auto ended = [this] {
        objectList->setAcceptDrops(true);
        dragging = false;
    };
    core_->FetchSelected(temporary, false,
                         [this, ended](std::optional<std::vector<std::string>> paths) {
                             const bool released = releaseWatch_ && releaseWatch_->Released();
                             releaseWatch_.reset();
                             // Let go during the fetch: a drag started now would hang on the
                             // pointer until the next click. The fetched files stay in the
                             // private temporary folder only.
                             if (!paths || released) return ended();
                             core_->SetStatus("Ready");
                             // Once the fetch has ended, so that the window is not busy while
                             // the drag runs.
                             QTimer::singleShot(0, this, [this, ended] {
                                 StartDrag();
                                 ended();
                             });
                         });
}

void MainWindow::StartDrag() {
    // The drag manager frees the drag, on X11 only once the target has read the data, which
    // may be after exec() has returned.
    auto* drag = new QDrag(objectList);
    drag->setMimeData(ui::NewFileListMimeData(PathsOf(sourceFiles)));
    const QPointer<QDrag> running = drag;
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (running) emit DragEnded(running);
}

bool MainWindow::TakeDrop(const QMimeData* data, Qt::KeyboardModifiers /*shift*/,
                          const QPoint& /*at*/) {
    if (dragging || !core_->Session()) return false;
    // Read now, while the drop's data can be read; the drop ends first, so that its source is
    // not kept waiting while the files go out.
    const ui::TFileList list = ui::ReadFileList(data);
    BeginOperation();
    QTimer::singleShot(0, this, [this, list] {
        Guard([&] { sendPcFiles(list.files, list.foreign); });
        EndOperation();
    });
    return true;
}

void MainWindow::pasteFiles() {
    const ui::TFileList list = ui::ReadClipboardFileList();
    // Objects this window copied come straight from the calculator: a read through the mount
    // from the window's own thread would wait for the session, which delivers to that thread.
    std::optional<kalix::session::Folder> from;
    std::vector<session::Entry> objects;
    QStringList files;
    for (const QString& file : list.files) {
        const auto copied = copiedObjects_.find(file);
        if (copied == copiedObjects_.end() || (from && *from != copied->second.first)) {
            files.append(file);
            continue;
        }
        from = copied->second.first;
        objects.push_back(copied->second.second);
    }
    if (objects.empty()) {
        // The transfer's own dialog is what a paste shows; a drop shows the wait panel too.
        return sendPcFiles(list.files, list.foreign, false);
    }
    const QStringList foreign = list.foreign;
    core_->FetchObjects(*from, objects, platform::GetTempDir(), false,
                        [this, files, foreign](std::optional<std::vector<std::string>> paths) {
                            if (!paths) return;
                            QStringList all = files;
                            for (const std::string& path : *paths)
                                all.append(QFile::decodeName(QByteArray::fromStdString(path)));
                            ui::Guarded([&] { sendPcFiles(all, foreign, false); });
                        });
}

void MainWindow::sendPcFiles(const QStringList& files, const QStringList& foreign, bool wait) {
    if (!core_->Connected() || !core_->Shown()) return;
    // Nothing goes out for a list that names something other than local files.
    if (!foreign.isEmpty()) ui::Refuse(ui::ForeignEntriesText(foreign));
    std::vector<std::string> paths;
    for (const QString& file : files) {
        // Reading it would wait on the very line that is to send it: neither would end.
        if (!mountedFolder_.isEmpty() && file.startsWith(mountedFolder_ + '/'))
            ui::Refuse("“" + QFileInfo(file).fileName() +
                       "” is in the calculator's own folder: copy it from the window's list.");
        paths.push_back(LocalPath(file));
    }
    core_->SendFiles(std::move(paths), wait);
}

void MainWindow::copySelected() {
    if (!ShownFolder() || core_->SelectedCount() == 0) return;
    if (CopyThroughMount()) return;
    // Without the mount (no FUSE here), the objects are fetched now into the private temporary
    // folder and the clipboard names those files.
    sourceFiles = SourceFilesOf();
    core_->FetchSelected(
        platform::GetTempDir(), false,
        [this](std::optional<std::vector<std::string>> paths) {
            if (!paths) return;
            QStringList files;
            for (const std::string& path : *paths)
                files.append(QFile::decodeName(QByteArray::fromStdString(path)));
            ui::SetClipboardFileList(files);
        },
        true);
}

bool MainWindow::CopyThroughMount() {
    if (!core_->Connected()) return false;
    try {
        MountFolder();
    } catch (const std::exception& failure) {
        qWarning("Copy fetches the objects at once: %s", failure.what());
        return false;
    }
    const session::Folder folder = *ShownFolder();
    std::map<QString, std::pair<session::Folder, session::Entry>> objects;
    QStringList paths;
    for (const session::Entry& entry : core_->SelectedEntries()) {
        paths.append(PathInMount(folder, entry));
        objects[paths.back()] = {folder, entry};
    }
    ui::SetClipboardFileList(paths);
    copiedList_ = const_cast<QMimeData*>(QGuiApplication::clipboard()->mimeData());
    copiedObjects_ = std::move(objects);
    return true;
}

void MainWindow::copyToFolder() {
    if (!ShownFolder() || !core_->Connected() || core_->SelectedCount() == 0) return;
    const QString pcFolder = ChooseFolder("Copy to Folder");
    if (pcFolder.isEmpty()) return;
    core_->FetchSelected(
        QFile::encodeName(pcFolder).toStdString(), true,
        [this, pcFolder](std::optional<std::vector<std::string>> paths) {
            if (!paths) return;
            const QString what =
                paths->size() == 1
                    ? QFileInfo(QFile::decodeName(QByteArray::fromStdString(paths->front())))
                          .fileName()
                    : QString("%1 items").arg(paths->size());
            ShowState(QString("Copied %1 to %2").arg(what, QDir::toNativeSeparators(pcFolder)));
        });
}

void MainWindow::sendFiles() {
    if (!core_->Shown() || !core_->Connected()) return;
    SendFilesDialog dialog(this, "Send Files to the Calculator", lastPcFolder_);
    dialog.setObjectName("sendDialog");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // A folder sent is not where the next dialog should open: the one holding it is.
    const QFileInfo first(dialog.selectedFiles().front());
    NoteLastFolder(first.isDir() ? first.absolutePath() : first.absoluteFilePath());
    sendPcFiles(dialog.selectedFiles(), {}, false);
}

void MainWindow::renameSelected() {
    if (!objectList->isEnabled() || objectList->SelCount() != 1) return;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (objectList->Selected(i)) objectList->EditCaption(i);
    }
}

void MainWindow::renameObject(int item, const QString& oldCaption, const QString& newCaption) {
    if (item < 0 || item >= objectList->Count()) return;
    const std::string name = objectList->EntryAt(item).calcName;
    const Listing& rows = core_->Rows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].calcName != name) continue;
        // The row shows the old name again unless the calculator takes the new one.
        core_->Rename(row, newCaption.toStdString());
        return;
    }
    if (objectList->Caption(item) == newCaption) objectList->SetCaption(item, oldCaption);
}

QList<MainWindow::TSourceFile> MainWindow::SourceFilesOf() const {
    // Where the core's fetch puts each object of the selection.
    const QString folder = QFile::decodeName(QByteArray::fromStdString(platform::GetTempDir()));
    QList<TSourceFile> files;
    for (const session::Entry& entry : core_->SelectedEntries()) {
        const QString file = QString::fromStdString(kalix::backup::FileNameOf(entry.calcName));
        files.append({QDir(folder).filePath(file), entry.IsDirectory() ? 0 : entry.size, entry});
    }
    return files;
}
